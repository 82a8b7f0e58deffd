// SPDX-License-Identifier: MIT
#include "FirmwareChunks.h"

namespace firmware_tools {

std::vector<FirmwareChunk> SplitIntoChunks(const MemoryImage& memory, std::size_t maxChunk)
{
    std::vector<FirmwareChunk> chunks;
    std::uint32_t next = 0; // the address that would extend the last chunk
    for (const auto& [address, value] : memory) {
        const bool extends = !chunks.empty() && address == next && address % maxChunk != 0;
        if (!extends)
            chunks.push_back(FirmwareChunk{.Address = address, .Data = {}});
        chunks.back().Data.push_back(value);
        next = address + 1u;
    }
    return chunks;
}

} // namespace firmware_tools
