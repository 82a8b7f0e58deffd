// SPDX-License-Identifier: MIT
// Cuts a firmware image into the small pieces that the loader writes with request 0xA0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IntelHex.h"

namespace firmware_tools {

struct RamChunk {
    std::uint16_t address;
    std::vector<std::uint8_t> data;

    bool operator==(const RamChunk&) const = default;
};

// Returns the image's bytes in address order as chunks of 1 to `maxChunk` bytes. A chunk
// never spans a gap in the image and never crosses a multiple of `maxChunk`, so chunk
// boundaries stay where they were when code elsewhere in the image changes size.
std::vector<RamChunk> SplitIntoChunks(const MemoryImage& image, std::size_t maxChunk);

} // namespace firmware_tools
