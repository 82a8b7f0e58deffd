// SPDX-License-Identifier: MIT
// Scripted boards of each class, as the window tests plug them.
#pragma once

#include "ScriptedDevices.h"

namespace presets {

// Reports the old ID and has no EEPROM to consult.
inline scripted::Board oldStyle()
{
    scripted::Board board;
    board.productId = board::kOldProductId;
    board.controllerByte = 0x00;
    return board;
}

// Still reports the old ID, but its EEPROM already holds the new header.
inline scripted::Board newStyle()
{
    scripted::Board board;
    board.productId = board::kOldProductId;
    board.controllerByte = HELPER_USBCS_EEPROM_BIT;
    scripted::setEepromProductId(board, board::kNewProductId);
    return board;
}

// The bare controller whose EEPROM does not answer.
inline scripted::Board corrupted()
{
    scripted::Board board;
    board.productId = FX2_DEFAULT_PRODUCT_ID;
    board.controllerByte = HELPER_USBCS_EEPROM_BIT;
    board.eepromStatus = 9;
    return board;
}

// The bare controller whose EEPROM is blank: another FX2 product, or a wiped KV-4810.
inline scripted::Board bareBlank()
{
    scripted::Board board;
    board.productId = FX2_DEFAULT_PRODUCT_ID;
    board.controllerByte = HELPER_USBCS_EEPROM_BIT;
    return board;
}

} // namespace presets
