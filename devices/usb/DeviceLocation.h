// SPDX-License-Identifier: MIT
// Where a board is plugged in: its bus and the chain of hub ports that leads to it. Stays the
// same when the board re-enumerates, unlike its device address.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace qorvel_usb {

struct DeviceLocation {
    std::uint8_t Bus = 0;
    std::vector<std::uint8_t> PortPath; // from the root hub down

    auto operator<=>(const DeviceLocation&) const = default;
};

// "bus 1 port 2.4", for messages to the user.
std::string Describe(const DeviceLocation& location);

} // namespace qorvel_usb
