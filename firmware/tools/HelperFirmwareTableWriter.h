// SPDX-License-Identifier: MIT
// Writes the helper firmware as the C++ table of RAM chunks (board/VendAxes.h and board/VendAxes.cpp).
#pragma once

#include <string>
#include <vector>

#include "FirmwareChunks.h"

namespace firmware_tools {

// The header: TRAMChunk and the declaration of RAMImage with its chunk count.
std::string HelperFirmwareTableHeader(std::size_t chunkCount);

// The source: one byte array per chunk and RAMImage listing them in the given order. Throws
// std::invalid_argument for a chunk longer than the loader carries (HELPER_FIRMWARE_LARGEST_CHUNK).
std::string HelperFirmwareTableSource(const std::vector<FirmwareChunk>& chunks);

} // namespace firmware_tools
