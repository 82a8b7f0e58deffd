// SPDX-License-Identifier: MIT
// The little JSON the command line prints: strings, numbers and objects whose members come out
// sorted by name, so that the output is the same from run to run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// `text` as a JSON string: quoted, with '"', '\\' and the control characters escaped; other bytes
// (UTF-8 included) as they are.
std::string JsonString(std::string_view text);

// Member name -> value already written as JSON.
using JsonMembers = std::map<std::string, std::string, std::less<>>;

// {"name":value,...} in the order of the names.
std::string JsonObject(const JsonMembers& members);
