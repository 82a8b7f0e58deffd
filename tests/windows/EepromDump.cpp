// SPDX-License-Identifier: MIT
#include "EepromDump.h"

#include <fstream>
#include <sstream>
#include <string>

EepromDump ReadEepromDump(const std::filesystem::path& path)
{
    EepromDump eeproms;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        unsigned index = 0;
        char colon = 0;
        fields >> index >> colon >> std::hex;
        for (unsigned byte = 0; fields >> byte;)
            eeproms[index].push_back(static_cast<std::uint8_t>(byte));
    }
    return eeproms;
}
