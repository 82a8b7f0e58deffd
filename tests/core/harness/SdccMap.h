// SPDX-License-Identifier: MIT
// Symbol values from the linker map that SDCC writes next to its HEX file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace coretest {

// The value of global symbol `name` (e.g. "end_of_program", "s_XSEG", "l_XSEG");
// throws std::runtime_error when the map has no such symbol.
std::uint32_t MapSymbol(const std::filesystem::path& mapFile, const std::string& name);

} // namespace coretest
