// SPDX-License-Identifier: MIT
// ihex_to_table <firmware.ihx> <ram-size> <VendAxes.h> <VendAxes.cpp>
// Turns the helper firmware's Intel HEX file into the loader's table of RAM chunks.
// Fails (exit 1, message naming the line) on a damaged file or a firmware that does not fit
// below <ram-size>.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "FirmwareChunks.h"
#include "HelperFirmwareTableWriter.h"
#include "IntelHex.h"
#include "helper_protocol.h"

namespace {

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

int Run(const std::string& hexPath, unsigned long ramSize, const std::string& headerPath, const std::string& sourcePath)
{
    const firmware_tools::MemoryImage memory = firmware_tools::ReadIntelHexFile(hexPath);
    if (memory.empty())
        throw std::runtime_error(hexPath + " holds no data");
    if (memory.rbegin()->first >= ramSize)
        throw std::runtime_error(hexPath + " places data at or above the RAM end");
    const auto chunks = firmware_tools::SplitIntoChunks(memory, HELPER_FIRMWARE_LARGEST_CHUNK);
    WriteFile(headerPath, firmware_tools::HelperFirmwareTableHeader(chunks.size()));
    WriteFile(sourcePath, firmware_tools::HelperFirmwareTableSource(chunks));
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: ihex_to_table <firmware.ihx> <ram-size> <out.h> <out.cpp>\n";
        return EXIT_FAILURE;
    }
    try {
        return Run(argv[1], std::stoul(argv[2], nullptr, 0), argv[3], argv[4]);
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
