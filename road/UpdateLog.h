// SPDX-License-Identifier: MIT
// The record of updates in the user's own files, two kinds of line with tab-separated fields, each
// beginning with the time (UTC), the board's location and its class before the update:
// - begun, written before the first EEPROM write: "begun" and the header the board held
//   ("before c047050751000000"), so that what a board held survives a program killed midway;
// - the outcome, after the road: the result's stage and code, the wipe ("wipe S" with the wipe's
//   status S, or "no wipe"), the header before the first write and as read back after the last
//   ("before ...", "after ...", "-" when not read), and "write did not take" when the read-back
//   is what was there before.
// A begun line with no outcome line for its location after it is an update that never finished.
// Each line is written whole in one write, after a line break if the log does not end with one
// (a line a full disk cut short), so that no two records share a line. Writing it never fails an
// update: a log that cannot be written is reported once.
#pragma once

#include "UpdateRoad.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

struct LoggedBoard {
    std::string Location; // empty when the library cannot say
    std::string ClassBefore;
};

class UpdateLog {
public:
    // Where the log lives for this user (LogFile.h); empty when the system does not say.
    static std::filesystem::path DefaultPath();

    // `problems` hears, once, that the log cannot be written.
    UpdateLog(std::filesystem::path file, std::ostream& problems);

    // The begun line, before the first EEPROM write of `board`, which held `headerBefore`.
    void Begun(const LoggedBoard& board, const std::vector<std::uint8_t>& headerBefore);
    // The outcome line, after the road.
    void Append(const LoggedBoard& board, const RoadOutcome& outcome);

private:
    void Write(const LoggedBoard& board, const std::string& fields);

    std::filesystem::path file_;
    std::ostream& problems_;
    bool problemTold_ = false;
};
