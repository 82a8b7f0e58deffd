// SPDX-License-Identifier: MIT
#include "HelperFirmware.h"

#include "VendAxes.h"

namespace rack {

sim::FirmwareImage HelperFirmware()
{
    sim::FirmwareImage image;
    for (const TRAMChunk& chunk : RAMImage)
        image.push_back({chunk.Address, {chunk.Data.begin(), chunk.Data.end()}});
    return image;
}

} // namespace rack
