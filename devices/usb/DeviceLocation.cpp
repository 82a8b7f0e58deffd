// SPDX-License-Identifier: MIT
#include "DeviceLocation.h"

namespace qorvel_usb {

std::string Describe(const DeviceLocation& location)
{
    std::string text = "bus " + std::to_string(location.Bus) + " port ";
    for (std::size_t hop = 0; hop < location.PortPath.size(); ++hop) {
        if (hop > 0)
            text += '.';
        text += std::to_string(location.PortPath[hop]);
    }
    return text;
}

} // namespace qorvel_usb
