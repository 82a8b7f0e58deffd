// SPDX-License-Identifier: MIT
#include "LoadIntelHex.h"

#include "IntelHex.h"

#include <stdexcept>
#include <string>

namespace coretest {

void LoadIntelHex(const std::filesystem::path& path, std::span<std::uint8_t> memory)
{
    for (const auto& [address, byte] : firmware_tools::ReadIntelHexFile(path)) {
        if (address >= memory.size())
            throw std::runtime_error(path.string() + " places data beyond the memory's end");
        memory[address] = byte;
    }
}

} // namespace coretest
