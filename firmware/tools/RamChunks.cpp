// SPDX-License-Identifier: MIT
#include "RamChunks.h"

namespace firmware_tools {

std::vector<RamChunk> SplitIntoChunks(const MemoryImage& image, std::size_t maxChunk)
{
    std::vector<RamChunk> chunks;
    std::uint32_t next = 0; // the address that would extend the last chunk
    for (const auto& [address, value] : image) {
        const bool extends = !chunks.empty() && address == next && address % maxChunk != 0;
        if (!extends)
            chunks.push_back(RamChunk{.address = address, .data = {}});
        chunks.back().data.push_back(value);
        next = address + 1u;
    }
    return chunks;
}

} // namespace firmware_tools
