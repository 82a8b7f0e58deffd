// SPDX-License-Identifier: MIT
#include "ScriptedPlaces.h"

namespace scripted {

std::map<std::uint32_t, std::string>& Locations()
{
    static std::map<std::uint32_t, std::string> locations;
    return locations;
}

std::uint32_t LocationOf(std::uint32_t device, std::string& location)
{
    const auto found = Locations().find(device);
    if (found == Locations().end())
        return 1;
    location = found->second;
    return 0;
}

} // namespace scripted
