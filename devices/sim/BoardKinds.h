// SPDX-License-Identifier: MIT
// The kinds of board the product's rack can plug, in one table that the demo's rack window, the
// simulated QORVEL.dll's setting and the tests read: the word a setting names each by, the
// label the rack window offers, and how to build one.
#pragma once

#include "BoardPresets.h"

#include <span>
#include <string_view>

namespace rack {

struct BoardKind {
    std::string_view Key;   // "old", as QORVEL_SIM_RACK writes it
    std::string_view Label; // "Old-style", as the demo's rack window offers it
    // Boards that run the helper take it; a kind without an EEPROM, or with a part of its own,
    // ignores `part`.
    BoardRecipe (*Recipe)(const sim::FirmwareImage& helper, const sim::EepromPart& part);
};

std::span<const BoardKind> BoardKinds();
// The kind a setting names `key`; null for none.
const BoardKind* FindBoardKind(std::string_view key);

// The EEPROM parts the boards are built with.
std::span<const sim::EepromPart> EepromParts();

} // namespace rack
