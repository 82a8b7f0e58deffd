// SPDX-License-Identifier: MIT
// The road of one update, shared by the window and the command line: the ID write, once more
// at once if it failed, and the wipe after a second failure.
#pragma once

#include "Backend.h"
#include "IDProgram.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LoggedBoard;
struct Program;

// Told what happens along one update, so that a window can paint and a command line print.
class UpdateProgress {
public:
    virtual ~UpdateProgress() = default;
    virtual void Retrying(const UpdateResult& first) = 0; // before the second UpdateID
    // The road stops trying, with `last` its last result: after the second failure (before the
    // wipe if there is one), or after the first attempt when the board was refused.
    virtual void GaveUp(const UpdateResult& last) = 0;
};

// What one road did: the last UpdateID result, the wipe's status when a wipe was sent, and what
// the board's header held before the first write and read back after the last one (empty when
// not read).
struct RoadOutcome {
    UpdateResult Result;
    std::optional<std::uint32_t> WipeStatus;
    // What the EEPROM of a board the road would not write as no KV-4810's holds; empty otherwise.
    std::string Refusal;
    std::vector<std::uint8_t> HeaderBefore;
    std::vector<std::uint8_t> HeaderAfter;

    bool Refused() const { return !Refusal.empty(); }
    // The write did not take: what was read back is what the header held before, and that is
    // not the new header (a write-protected or absent EEPROM).
    bool HeaderUnchanged() const;
};

// "c0612e07d1000000": header bytes in hexadecimal, for the log and --json; "-" for none.
std::string HeaderHex(const std::vector<std::uint8_t>& header);

// Whether an attempt was turned away as no KV-4810's, by the road's check or the device library's.
bool RefusedAsNoKv4810(const UpdateResult& attempt);

// Whether the user named the board as a KV-4810 whatever its EEPROM holds.
enum class Confirmation { None, Given };

// UpdateID with the header it replaces read and judged first (HeaderGuard.h), once more at once
// if it failed, and EraseID after a second failure when either attempt got as far as the header
// write (one that failed loading the helper left the EEPROM as it was), unless the device
// library says the board could not be reached at all (a wipe could not reach it
// either) or another board is at the index by then. A board whose EEPROM holds no KV-4810 header
// is refused for good: no retry, no wipe, unless `confirmation` is the user's word that it is a
// KV-4810, which the road passes on to the device library's own check too. Where the program
// keeps a log, the road records `board` there itself: before the first EEPROM write what it
// held, after the road what came of it. Returns what the road did.
RoadOutcome RunUpdateRoad(std::uint32_t device, const Program& program, const LoggedBoard& board,
                          UpdateProgress& progress, Confirmation confirmation = Confirmation::None);
