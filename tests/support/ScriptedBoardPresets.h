// SPDX-License-Identifier: MIT
// Scripted boards of each class, as the window tests plug them.
#pragma once

#include "ScriptedDevices.h"

namespace presets {

// Reports the old ID and has no EEPROM to consult.
inline scripted::Board oldStyle()
{
    scripted::Board board;
    board.productId = 0x5107;
    board.controllerByte = 0x00;
    return board;
}

// Still reports the old ID, but its EEPROM already holds the new header.
inline scripted::Board newStyle()
{
    scripted::Board board;
    board.productId = 0x5107;
    board.controllerByte = 0x40;
    board.eeprom[3] = 0x07;
    board.eeprom[4] = 0xD1;
    return board;
}

// The bare controller whose EEPROM does not answer.
inline scripted::Board corrupted()
{
    scripted::Board board;
    board.productId = 0x8613;
    board.controllerByte = 0x40;
    board.eepromStatus = 9;
    return board;
}

} // namespace presets
