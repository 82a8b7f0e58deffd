// SPDX-License-Identifier: MIT
// The record of updates in the user's own files: one line per update with the time (UTC), the
// board's location, its class before the update, the result's stage and code, the wipe
// ("wipe S" with the wipe's status S, or "no wipe"), the header before the first write and as
// read back after the last ("before c047050751000000", "after ...", "-" when not read), and
// "write did not take" when the read-back is what was there before, separated by tabs. Writing
// it never fails an update: a log that cannot be written is reported once.
#pragma once

#include "UpdateRoad.h"

#include <filesystem>
#include <iosfwd>
#include <string>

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

    void Append(const LoggedBoard& board, const RoadOutcome& outcome);

private:
    std::filesystem::path file_;
    std::ostream& problems_;
    bool problemTold_ = false;
};
