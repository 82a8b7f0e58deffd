// SPDX-License-Identifier: MIT
// The update log's file on this system: where it lives, and adding a line to it so that nobody
// else can turn the file against its user. The file is created readable by its owner only, in
// folders created the same way; a symbolic link, a FIFO, a device or a folder at its place is
// never followed, waited on or written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Linux: $XDG_STATE_HOME/kv4810-idupdate/updates.log, with ~/.local/state when XDG_STATE_HOME
// is unset or not absolute. Windows: %LOCALAPPDATA%\kv4810-idupdate\updates.log. Empty when
// the variables it is built from are not set.
std::filesystem::path DefaultLogFile();

// Why DefaultLogFile is empty, e.g. "neither XDG_STATE_HOME nor HOME is set".
std::string_view NoLogFileReason();

// Appends `line` to `file`, creating the file and its missing folders. Returns nothing when
// every byte was written, else what went wrong.
std::optional<std::string> AppendToLogFile(const std::filesystem::path& file, std::string_view line);
