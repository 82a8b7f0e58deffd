// SPDX-License-Identifier: MIT
// The boards a command names, as the command line finds them among the boards listed.
#pragma once

#include "BoardListing.h"
#include "CommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

// A board a command names: by index or by USB location.
struct AskedBoard {
    const ListedBoard* Board; // null when no board is listed there
    std::string Asked;        // "index 7", or the location as given: what a line about an empty place starts with
    std::uint32_t Device = 0; // the index asked for, when named by index
};

// The boards `command` names, in its order: the one at its --at location, or those at its indices.
std::vector<AskedBoard> BoardsAskedFor(const std::vector<ListedBoard>& boards, const Command& command);
