// SPDX-License-Identifier: MIT
#include "SlotTable.h"

#include <algorithm>

namespace qorvel_usb {

SlotTable::Changes SlotTable::Update(const std::vector<DeviceLocation>& connected)
{
    // A set both sorts the newcomers and ignores a location reported twice.
    std::set<DeviceLocation> unplaced(connected.begin(), connected.end());
    Changes changes;

    for (std::uint32_t index = 0; index < kSlotCount; ++index) {
        auto& slot = slots_[index];
        if (!slot)
            continue;
        if (unplaced.erase(*slot) == 0) {
            slot.reset();
            changes.Freed.push_back(index);
        }
    }

    auto freeSlot = slots_.begin();
    std::set<DeviceLocation> leftOut;
    for (const DeviceLocation& location : unplaced) {
        freeSlot = std::find(freeSlot, slots_.end(), std::nullopt);
        if (freeSlot != slots_.end()) {
            *freeSlot = location;
            continue;
        }
        if (!leftOut_.contains(location))
            changes.NewlyLeftOut.push_back(location);
        leftOut.insert(location);
    }
    leftOut_ = std::move(leftOut);

    changes.Mask = Mask();
    return changes;
}

std::optional<DeviceLocation> SlotTable::LocationOf(std::uint32_t index) const
{
    if (index >= kSlotCount)
        return std::nullopt;
    return slots_[index];
}

std::uint32_t SlotTable::Mask() const
{
    std::uint32_t mask = 0;
    for (std::uint32_t index = 0; index < kSlotCount; ++index) {
        if (slots_[index])
            mask |= std::uint32_t{1} << index;
    }
    return mask;
}

} // namespace qorvel_usb
