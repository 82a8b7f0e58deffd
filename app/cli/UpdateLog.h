// SPDX-License-Identifier: MIT
// The record of updates in the user's state directory: one line per update with the time (UTC),
// the board's location, its class before the update and the result's stage and code, separated
// by tabs. Writing it never fails an update: a log that cannot be written is reported once.
#pragma once

#include "IDProgram.h"

#include <filesystem>
#include <iosfwd>
#include <string_view>

class UpdateLog {
public:
    // `$XDG_STATE_HOME/kv4810-idupdate/updates.log`, with ~/.local/state when XDG_STATE_HOME is
    // unset or not absolute; empty when neither it nor HOME is set.
    static std::filesystem::path DefaultPath();

    // `problems` hears, once, that the log cannot be written.
    UpdateLog(std::filesystem::path file, std::ostream& problems);

    void Append(std::string_view location, std::string_view classBefore, const UpdateResult& result);

private:
    std::filesystem::path file_;
    std::ostream& problems_;
    bool problemTold_ = false;
};
