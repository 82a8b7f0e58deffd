// SPDX-License-Identifier: MIT
#include "SdccMap.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace coretest {

// Symbol lines read "<area letter>:   <hex value>  <name> ...".
std::uint32_t MapSymbol(const std::filesystem::path& mapFile, const std::string& name)
{
    std::ifstream in(mapFile);
    if (!in) {
        throw std::runtime_error("cannot open " + mapFile.string());
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string area, value, symbol;
        if (fields >> area >> value >> symbol && area.size() == 2 && area[1] == ':' && symbol == name) {
            return static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
        }
    }
    throw std::runtime_error("symbol " + name + " not in " + mapFile.string());
}

} // namespace coretest
