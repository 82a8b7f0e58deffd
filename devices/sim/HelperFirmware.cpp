// SPDX-License-Identifier: MIT
#include "HelperFirmware.h"

#include "VendAxes.h"

namespace rack {

sim::FirmwareImage HelperFirmware()
{
    sim::FirmwareImage firmware;
    for (const TRAMChunk& chunk : RAMImage)
        firmware.push_back({chunk.Address, {chunk.Data.begin(), chunk.Data.end()}});
    return firmware;
}

} // namespace rack
