// SPDX-License-Identifier: MIT
// What a board's EEPROM holds, read without writing it: the helper is loaded into the board's RAM
// (nothing else is written), the boot header read through it, and the update road's own guard
// (HeaderGuard.h) asked whether an update would write it. The board runs the helper until it is
// replugged.
#pragma once

#include "BoardListing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BoardInspection {
    enum class Outcome {
        Inspected,
        NothingSent, // the board was not asked: it came up with the new ID, or cannot be opened
        Failed,      // the helper load or the header read failed
    };
    // What an update of the board, as it was named, would do.
    enum class Update { Writes, Refuses, NothingToDo };

    Outcome What = Outcome::Failed;
    std::uint32_t Status = 0;         // the failed step's library status
    bool LoadFailed = false;          // the failed step was the helper load, not the header read
    std::vector<std::uint8_t> Header; // the boot header as it arrived (fewer than 8 bytes when short)
    std::uint32_t ReadStatus = 0;     // the header read's status
    Update WouldDo = Update::Writes;
    std::string Holds; // for Refuses: what the EEPROM holds, in the guard's words
};

// Inspects `board`, judging its header by what `backend` says of it, as an update does. Requests
// go to it only when it can be opened and has not come up with the new identity.
BoardInspection InspectBoard(const ListedBoard& board, const Backend& backend);

// The fields of a boot header read whole; nothing for a shorter one.
struct BootHeaderFields {
    std::uint8_t Marker;
    std::uint16_t VendorId;
    std::uint16_t ProductId;
    std::uint16_t DeviceId;
    std::uint8_t Configuration;
};
std::optional<BootHeaderFields> HeaderFields(const std::vector<std::uint8_t>& header);

// "c0 47 05 07 51 00 00 00: marker c0 (the controller takes its IDs from it), vendor 0547, product
// 5107, device 0000, configuration 00"; for a header that did not arrive whole, its bytes and how
// many of the 8 arrived; for a read that failed, its status.
std::string HeaderDescription(const std::vector<std::uint8_t>& header, std::uint32_t readStatus);
