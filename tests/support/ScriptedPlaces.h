// SPDX-License-Identifier: MIT
// Where the scripted device library says boards are plugged in, for tests of what the window
// does with places: a table the test fills, and a backend's location over it (TestBackend.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace scripted {

// By device index; a board with no entry is one whose place the library cannot say.
std::map<std::uint32_t, std::string>& Locations();

// Locations()'s entry for `device` into `location`: 0, or 1 when it has none.
std::uint32_t LocationOf(std::uint32_t device, std::string& location);

} // namespace scripted
