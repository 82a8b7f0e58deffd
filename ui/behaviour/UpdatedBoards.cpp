// SPDX-License-Identifier: MIT
#include "UpdatedBoards.h"

namespace window {

void UpdatedBoards::Remember(std::uint32_t device, std::string location)
{
    locations_[device] = std::move(location);
}

void UpdatedBoards::Forget(std::uint32_t device)
{
    locations_.erase(device);
}

void UpdatedBoards::KeepThoseStillAt(std::uint32_t listed, const Backend& backend)
{
    std::erase_if(locations_, [&](const auto& board) {
        const auto& [device, location] = board;
        return (listed >> device & 1) == 0 || backend.PlaceOf(device).Location != location;
    });
}

BoardMasks UpdatedBoards::ListedAsNew(BoardMasks masks) const
{
    for (const auto& [device, location] : locations_) {
        const std::uint32_t bit = std::uint32_t{1} << device;
        if ((masks.OldMask | masks.CorruptMask | masks.NewMask) & bit) {
            masks.OldMask &= ~bit;
            masks.CorruptMask &= ~bit;
            masks.NewMask |= bit;
        }
    }
    return masks;
}

} // namespace window
