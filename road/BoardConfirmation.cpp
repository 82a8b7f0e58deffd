// SPDX-License-Identifier: MIT
#include "BoardConfirmation.h"

#include <algorithm>

Confirmation ConfirmationFor(const ListedBoard& board, const std::string& namedLocation,
                             const std::vector<ListedBoard>& boards, const Backend& backend)
{
    if (!namedLocation.empty())
        return namedLocation == board.Place.Location ? Confirmation::Given : Confirmation::None;
    const auto sameProduct = [&board](const ListedBoard& other) {
        return other.Finding.ReportedProductId == board.Finding.ReportedProductId;
    };
    return !backend.SaysWhereBoardsAre() && std::ranges::count_if(boards, sameProduct) == 1 ? Confirmation::Given
                                                                                            : Confirmation::None;
}
