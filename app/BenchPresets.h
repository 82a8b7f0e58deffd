// SPDX-License-Identifier: MIT
// What the demo's bench window offers to plug: the kinds of board a user meets before and
// after an update, and the two EEPROM parts these boards are built with.
#pragma once

#include "BoardRack.h"

#include <span>

struct BenchPreset {
    const char* label;
    // Plugs one such board at `index`, replacing what was there. Boards that run the helper
    // take it; a foreign device ignores the part.
    void (*plug)(rack::BoardRack& bench, unsigned index, const sim::FirmwareImage& helper, const sim::EepromPart& part);
};

std::span<const BenchPreset> BenchPresets();
std::span<const sim::EepromPart> BenchEepromParts();
