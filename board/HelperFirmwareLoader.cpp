// SPDX-License-Identifier: MIT
#include "HelperFirmwareLoader.h"

#include <algorithm>
#include <array>

#include "BoardIds.h"
#include "DeviceStatus.h"
#include "QORVEL.h"
#include "VendAxes.h"

namespace {

std::uint32_t WriteCpucs(std::uint32_t device, std::uint8_t value)
{
    return GenericVendorWrite(device, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1, &value);
}

} // namespace

std::uint32_t LoadVendAx(std::uint32_t device)
{
    return LoadHelperFirmware(device, RAMImage);
}

std::uint32_t LoadHelperFirmware(std::uint32_t device, std::span<const TRAMChunk> firmware)
{
    std::array<std::uint8_t, HELPER_FIRMWARE_LARGEST_CHUNK> scratch{};
    if (std::ranges::any_of(firmware, [&](const TRAMChunk& chunk) { return chunk.Data.size() > scratch.size(); }))
        return kStatusOther;
    if (const std::uint32_t status = WriteCpucs(device, fx2::reg::CPUCS_8051RES); status != 0)
        return status;
    // The library takes a pointer it could write through; it gets a copy, never the table.
    for (const TRAMChunk& chunk : firmware) {
        std::ranges::copy(chunk.Data, scratch.begin());
        const std::uint32_t status = GenericVendorWrite(device, FX2_REQ_RAM, chunk.Address, 0,
                                                        static_cast<std::uint32_t>(chunk.Data.size()), scratch.data());
        if (status != 0)
            return status;
    }
    return WriteCpucs(device, board::kCpucsReleaseCore);
}
