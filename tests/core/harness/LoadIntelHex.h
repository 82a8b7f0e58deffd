// SPDX-License-Identifier: MIT
// Loads an Intel HEX image (as SDCC writes it) into a flat memory, read with the firmware tools'
// reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace coretest {

// Writes every data byte of `path` into `memory`; throws std::runtime_error when the file
// cannot be read, is damaged (firmware_tools::HexError), or places data beyond the end of
// `memory`.
void LoadIntelHex(const std::filesystem::path& path, std::span<std::uint8_t> memory);

} // namespace coretest
