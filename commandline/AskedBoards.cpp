// SPDX-License-Identifier: MIT
#include "AskedBoards.h"

#include <algorithm>

std::vector<AskedBoard> BoardsAskedFor(const std::vector<ListedBoard>& boards, const Command& command)
{
    if (!command.Location.empty()) {
        const auto board =
            std::ranges::find(boards, command.Location, [](const ListedBoard& b) { return b.Place.Location; });
        return {{board == boards.end() ? nullptr : &*board, command.Location}};
    }
    std::vector<AskedBoard> asked;
    for (const std::uint32_t device : command.Devices)
        asked.push_back({FindBoard(boards, device), "index " + std::to_string(device), device});
    return asked;
}
