// SPDX-License-Identifier: MIT
#include "VendAxLoader.h"

#include <algorithm>
#include <array>

#include "BoardIds.h"
#include "QORVEL.h"
#include "VendAxes.h"

namespace {

constexpr std::size_t kLargestChunk = 16;

std::uint32_t WriteCpucs(std::uint32_t device, std::uint8_t value)
{
    return GenericVendorWrite(device, board::kFirmwareLoadRequest, board::kCpucsAddress, 0, 1,
                              &value);
}

} // namespace

std::uint32_t LoadVendAx(std::uint32_t device)
{
    if (const std::uint32_t status = WriteCpucs(device, board::kCpucsHoldCore); status != 0)
        return status;
    // The library takes a pointer it could write through; it gets a copy, never the table.
    std::array<std::uint8_t, kLargestChunk> scratch{};
    for (const TRAMChunk& chunk : RAMImage) {
        std::ranges::copy(chunk.Data, scratch.begin());
        const std::uint32_t status =
            GenericVendorWrite(device, board::kFirmwareLoadRequest, chunk.Address, 0,
                               static_cast<std::uint32_t>(chunk.Data.size()), scratch.data());
        if (status != 0)
            return status;
    }
    return WriteCpucs(device, board::kCpucsReleaseCore);
}
