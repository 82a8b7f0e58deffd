// SPDX-License-Identifier: MIT
// A firmware image as a host holds it, and its load into a board's RAM the way a host does
// it over request 0xA0: hold the core, write every chunk, release.
#pragma once

#include "Board.h"
#include "UsbTypes.h"

#include <cstdint>
#include <vector>

namespace sim {

struct FirmwareChunk {
    std::uint16_t Address;
    std::vector<std::uint8_t> Bytes;
};

using FirmwareImage = std::vector<FirmwareChunk>;

// Stops at the first transfer that fails and returns its result.
ControlResult LoadFirmware(Board& board, const FirmwareImage& image);

} // namespace sim
