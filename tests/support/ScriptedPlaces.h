// SPDX-License-Identifier: MIT
// Where the scripted device library says boards are plugged in, for tests of what the window
// does with places: a table the test fills, and the location function of BoardPlaces over it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace scripted {

// By device index; a board with no entry is one whose place the library cannot say.
std::map<std::uint32_t, std::string>& Locations();

// BoardPlaces' location function over Locations().
std::uint32_t LocationOf(std::uint32_t device, char* buf, std::uint32_t size);

} // namespace scripted
