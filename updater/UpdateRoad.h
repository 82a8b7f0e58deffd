// SPDX-License-Identifier: MIT
// The road of one update, shared by the window and the command line: the ID write, once more
// at once if it failed, and the wipe after a second failure.
#pragma once

#include "IDProgram.h"

#include <cstdint>
#include <optional>

// Told what happens along one update, so that a window can paint and a command line print.
class UpdateProgress {
public:
    virtual ~UpdateProgress() = default;
    virtual void Retrying(const UpdateResult& first) = 0;      // before the second UpdateID
    virtual void FailedTwice(const UpdateResult& second) = 0;  // before the wipe, if there is one
};

// What one road did: the last UpdateID result, and the wipe's status when a wipe was sent.
struct RoadOutcome {
    UpdateResult Result;
    std::optional<std::uint32_t> WipeStatus;
};

// Told of every update road, whoever runs it, so that the program can keep a record.
class UpdateRecorder {
public:
    virtual ~UpdateRecorder() = default;
    // Before the first UpdateID, while the board is still where it was listed.
    virtual void Starting(std::uint32_t device) = 0;
    virtual void Record(std::uint32_t device, const RoadOutcome& outcome) = 0;
};

// nullptr, the default, records nothing. The recorder must outlive its use.
void SetUpdateRecorder(UpdateRecorder* recorder);

// UpdateID, once more at once if it failed, and EraseID after a second failure when either
// attempt got as far as the header write (one that failed loading the helper left the EEPROM
// as it was), unless the device library says the board could not be reached at all (a wipe
// could not reach it either). Returns the last UpdateID result, after telling the
// recorder what the road did.
UpdateResult RunUpdateRoad(std::uint32_t device, UpdateProgress& progress);

