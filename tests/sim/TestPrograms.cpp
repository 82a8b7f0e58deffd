// SPDX-License-Identifier: MIT
#include "TestPrograms.h"

#include "FirmwareChunks.h"
#include "IntelHex.h"

#include <filesystem>
#include <string>

namespace sim {

namespace {

// One endpoint-0 packet per 0xA0 write.
constexpr std::size_t kChunkSize = 64;

} // namespace

FirmwareImage TestProgram(std::string_view name)
{
    const std::filesystem::path file = std::filesystem::path(KV4810_SIM_PROGRAM_DIR) / (std::string(name) + ".ihx");
    const firmware_tools::MemoryImage bytes = firmware_tools::ReadIntelHexFile(file);
    FirmwareImage image;
    for (firmware_tools::FirmwareChunk& chunk : firmware_tools::SplitIntoChunks(bytes, kChunkSize))
        image.push_back({chunk.Address, std::move(chunk.Data)});
    return image;
}

} // namespace sim
