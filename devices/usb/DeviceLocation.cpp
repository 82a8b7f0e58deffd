// SPDX-License-Identifier: MIT
#include "DeviceLocation.h"

namespace qorvel_usb {

std::string describe(const DeviceLocation& location)
{
    std::string text = "bus " + std::to_string(location.bus) + " port ";
    for (std::size_t hop = 0; hop < location.portPath.size(); ++hop) {
        if (hop > 0)
            text += '.';
        text += std::to_string(location.portPath[hop]);
    }
    return text;
}

} // namespace qorvel_usb
