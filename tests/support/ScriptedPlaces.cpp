// SPDX-License-Identifier: MIT
#include "ScriptedPlaces.h"

#include <cstring>

namespace scripted {

std::map<std::uint32_t, std::string>& Locations()
{
    static std::map<std::uint32_t, std::string> locations;
    return locations;
}

std::uint32_t LocationOf(std::uint32_t device, char* buf, std::uint32_t size)
{
    const auto location = Locations().find(device);
    if (location == Locations().end() || location->second.size() >= size)
        return 1;
    std::memcpy(buf, location->second.c_str(), location->second.size() + 1);
    return 0;
}

} // namespace scripted
