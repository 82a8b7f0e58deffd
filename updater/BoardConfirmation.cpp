// SPDX-License-Identifier: MIT
#include "BoardConfirmation.h"

#include "EepromGuard.h"

#include <algorithm>

namespace {

bool cameUpBare(const ListedBoard& board)
{
    return board::CameUpBare(board.Finding.ReportedProductId);
}

} // namespace

Confirmation ConfirmationFor(const ListedBoard& board, const std::string& namedLocation,
                             const std::vector<ListedBoard>& boards)
{
    if (!cameUpBare(board))
        return Confirmation::None;
    if (!namedLocation.empty())
        return namedLocation == board.Place.Location ? Confirmation::Given : Confirmation::None;
    const bool placesUnknown = board.Place.Location.empty();
    return placesUnknown && std::ranges::count_if(boards, cameUpBare) == 1 ? Confirmation::Given : Confirmation::None;
}
