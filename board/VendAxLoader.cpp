// SPDX-License-Identifier: MIT
#include "VendAxLoader.h"

#include <algorithm>
#include <array>

#include "BoardIds.h"
#include "QORVEL.h"
#include "VendAxes.h"

namespace {


std::uint32_t WriteCpucs(std::uint32_t device, std::uint8_t value)
{
    return GenericVendorWrite(device, board::kFirmwareLoadRequest, board::kCpucsAddress, 0, 1,
                              &value);
}

} // namespace

std::uint32_t LoadVendAx(std::uint32_t device)
{
    return LoadRamChunks(device, RAMImage);
}

std::uint32_t LoadRamChunks(std::uint32_t device, std::span<const TRAMChunk> image)
{
    std::array<std::uint8_t, kLargestRamChunk> scratch{};
    if (std::ranges::any_of(image, [&](const TRAMChunk& chunk) { return chunk.Data.size() > scratch.size(); }))
        return kChunkTooLong;
    if (const std::uint32_t status = WriteCpucs(device, board::kCpucsHoldCore); status != 0)
        return status;
    // The library takes a pointer it could write through; it gets a copy, never the table.
    for (const TRAMChunk& chunk : image) {
        std::ranges::copy(chunk.Data, scratch.begin());
        const std::uint32_t status =
            GenericVendorWrite(device, board::kFirmwareLoadRequest, chunk.Address, 0,
                               static_cast<std::uint32_t>(chunk.Data.size()), scratch.data());
        if (status != 0)
            return status;
    }
    return WriteCpucs(device, board::kCpucsReleaseCore);
}
