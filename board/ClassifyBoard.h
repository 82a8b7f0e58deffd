// SPDX-License-Identifier: MIT
// The classification of one device, with what a report to the user needs beyond its class:
// the product ID it reported and why a corrupted board counts as corrupted.
#pragma once

#include "QORVEL.h"

#include <array>
#include <cstdint>

// Updated: the board came up with the new identity (it reported the new product ID), so it was
// updated and has been replugged since; it is sent no request, and the window does not list it.
enum class BoardClass { None, Old, New, Corrupt, Updated };

enum class CorruptReason {
    None,
    ProbeFailed,     // reading the controller byte (or delivering it) or the EEPROM's product ID failed
    UnknownEepromId, // the EEPROM holds a product ID that is neither old nor new
};

struct BoardFinding {
    BoardClass Class = BoardClass::None;
    std::uint32_t ReportedProductId = 0; // what the first QueryDeviceInfo gave; 0 when it failed
    CorruptReason Reason = CorruptReason::None;
    std::uint32_t ProbeStatus = 0;     // the failed read's library status, for ProbeFailed
    std::uint32_t EepromProductId = 0; // the product ID the EEPROM read made, when it succeeded
};

// Probes device `device` with the classification's reads: QueryDeviceInfo, the controller byte
// and, when its bit 6 is set, the EEPROM's product ID; after a failed read, QueryDeviceInfo once
// more. Only reads; absorbs every library failure into the finding. A device reporting the new
// product ID is Updated after QueryDeviceInfo alone.
BoardFinding ClassifyBoard(std::uint32_t device);

// Every device index with its finding (Class None where no device is present).
struct BoardSurvey {
    std::uint32_t Present = 0; // the device mask from GetDevices
    std::array<BoardFinding, kDeviceCount> Findings{};
};

// GetDevices once, then ClassifyBoard for each present index from 0 up to 31.
BoardSurvey SurveyBoards();
