// SPDX-License-Identifier: MIT
// Loads an Intel HEX image (as SDCC writes it) into a flat memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace coretest {

// Writes every data record of `path` into `memory`; throws std::runtime_error on a malformed
// record, a bad checksum, or data beyond the end of `memory`.
void loadIntelHex(const std::filesystem::path& path, std::span<std::uint8_t> memory);

} // namespace coretest
