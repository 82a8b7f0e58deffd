// SPDX-License-Identifier: MIT
// Finds the KV-4810 boards among the devices of the device library and sorts each into
// old-style, new-style or corrupted.
#pragma once

#include "ClassifyBoard.h"

#include <chrono>
#include <cstdint>

// How often the boards are scanned: the window's ScanTime interval, and --watch's.
inline constexpr std::chrono::milliseconds kScanPeriod{1000};

// One bit per device index (bit n = 1 << n); an index is set in at most one mask.
struct BoardMasks {
    std::uint32_t OldMask;
    std::uint32_t NewMask;
    std::uint32_t CorruptMask;
};

// Probes every present device afresh. Library failures are absorbed into the classification:
// a device that cannot be queried is left out, one whose controller or EEPROM does not answer
// is corrupted. Blocks for as long as the library calls take.
BoardMasks ScanBoards();

// The masks of a survey's findings: ScanBoards is MasksOf(SurveyBoards()). Boards that came up
// with the new identity are in none: done, no longer the window's business.
BoardMasks MasksOf(const BoardSurvey& survey);
