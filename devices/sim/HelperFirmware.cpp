// SPDX-License-Identifier: MIT
#include "HelperFirmware.h"

#include "VendAxes.h"

namespace sim {

FirmwareImage HelperFirmware()
{
    FirmwareImage image;
    for (const TRAMChunk& chunk : RAMImage)
        image.push_back({chunk.Address, {chunk.Data.begin(), chunk.Data.end()}});
    return image;
}

} // namespace sim
