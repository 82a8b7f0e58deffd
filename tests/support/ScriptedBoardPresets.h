// SPDX-License-Identifier: MIT
// Scripted boards of each class, as the window tests plug them.
#pragma once

#include "IDProgram.h"
#include "ScriptedDevices.h"
#include "fx2_boot.h"

#include <algorithm>
#include <array>

namespace presets {

// The old-style header such a board came up with (its vendor is any maker's; the scripted library
// reports none).
inline constexpr std::array<std::uint8_t, BOOT_HEADER_LENGTH> kOldHeader{
    BOOT_MARKER_IDS, 0x47, 0x05, 0x07, 0x51, 0x00, 0x00, 0x00};

// Reports the old ID and has no EEPROM for the scan to consult; the helper finds the old header.
inline scripted::Board OldStyle()
{
    scripted::Board board;
    board.ProductId = board::kOldProductId;
    board.ControllerByte = 0x00;
    std::copy(kOldHeader.begin(), kOldHeader.end(), board.Eeprom.begin());
    return board;
}

// Still reports the old ID, but its EEPROM already holds the new header.
inline scripted::Board NewStyle()
{
    scripted::Board board;
    board.ProductId = board::kOldProductId;
    board.ControllerByte = HELPER_USBCS_EEPROM_BIT;
    std::copy(IDHeader.begin(), IDHeader.end(), board.Eeprom.begin());
    return board;
}

// The bare controller whose EEPROM does not answer.
inline scripted::Board Corrupted()
{
    scripted::Board board;
    board.ProductId = FX2_DEFAULT_PRODUCT_ID;
    board.ControllerByte = HELPER_USBCS_EEPROM_BIT;
    board.EepromStatus = 9;
    return board;
}

// The bare controller whose EEPROM is blank: another FX2 product, or a wiped KV-4810.
inline scripted::Board BareBlank()
{
    scripted::Board board;
    board.ProductId = FX2_DEFAULT_PRODUCT_ID;
    board.ControllerByte = HELPER_USBCS_EEPROM_BIT;
    return board;
}

} // namespace presets
