// SPDX-License-Identifier: MIT
#include "StartingRack.h"

#include <cstdlib>
#include <ostream>

std::unique_ptr<rack::SimulatedRack> StartingRack(std::ostream& problems)
{
    const char* described = std::getenv("QORVEL_SIM_RACK");
    const rack::RackSetting setting = rack::ParseRackSetting(described ? described : rack::kDefaultRack);
    for (const std::string& error : setting.Errors)
        problems << "QORVEL_SIM_RACK: " << error << '\n';
    return std::make_unique<rack::SimulatedRack>(setting);
}
