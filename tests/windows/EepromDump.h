// SPDX-License-Identifier: MIT
// Reads the file the simulated QORVEL.dll writes as it unloads: one line per board, its index,
// a colon and its whole EEPROM in hex bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

using EepromDump = std::map<unsigned, std::vector<std::uint8_t>>;

EepromDump ReadEepromDump(const std::filesystem::path& path);
