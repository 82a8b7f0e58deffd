// SPDX-License-Identifier: MIT
// Gives each connected board a device index 0..31 that it keeps while it stays connected.
// Boards are known by where they are plugged in, not by their device address, which
// changes when a board re-enumerates.
#pragma once

#include "DeviceLocation.h"
#include "QORVEL.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace qorvel_usb {

class SlotTable {
public:
    static constexpr std::uint32_t kSlotCount = kDeviceCount;

    struct Changes {
        std::uint32_t Mask = 0;                   // bit n set when index n is taken
        std::vector<DeviceLocation> NewlyLeftOut; // boards that found no free index this time
        std::vector<std::uint32_t> Freed;         // indices whose board has gone
    };

    // Takes the locations of every board now connected: frees the indices of boards that have
    // gone, then gives each new board the lowest free index, in order of location.
    Changes Update(const std::vector<DeviceLocation>& connected);

    std::optional<DeviceLocation> LocationOf(std::uint32_t index) const;
    std::uint32_t Mask() const;

private:
    std::array<std::optional<DeviceLocation>, kSlotCount> slots_;
    std::set<DeviceLocation> leftOut_;
};

} // namespace qorvel_usb
