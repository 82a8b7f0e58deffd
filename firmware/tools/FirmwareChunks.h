// SPDX-License-Identifier: MIT
// Cuts a firmware's bytes into the small pieces that a loader writes with request 0xA0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IntelHex.h"

namespace firmware_tools {

struct FirmwareChunk {
    std::uint16_t Address;
    std::vector<std::uint8_t> Data;

    bool operator==(const FirmwareChunk&) const = default;
};

// Returns the bytes of `memory` in address order as chunks of 1 to `maxChunk` bytes. A chunk
// never spans a gap in `memory` and never crosses a multiple of `maxChunk`, so chunk
// boundaries stay where they were when code elsewhere in the firmware changes size.
std::vector<FirmwareChunk> SplitIntoChunks(const MemoryImage& memory, std::size_t maxChunk);

} // namespace firmware_tools
