// SPDX-License-Identifier: MIT
#include "IntelHex.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace coretest {

namespace {

std::vector<std::uint8_t> decodeRecord(const std::string& line, const std::filesystem::path& path)
{
    if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) {
        throw std::runtime_error("malformed HEX record in " + path.string() + ": " + line);
    }
    std::vector<std::uint8_t> bytes;
    unsigned sum = 0;
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        sum += bytes.back();
    }
    if ((sum & 0xFF) != 0 || bytes.size() != bytes[0] + 5u) {
        throw std::runtime_error("bad HEX record in " + path.string() + ": " + line);
    }
    return bytes;
}

} // namespace

void loadIntelHex(const std::filesystem::path& path, std::span<std::uint8_t> memory)
{
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    constexpr std::uint8_t kData = 0x00;
    constexpr std::uint8_t kEnd = 0x01;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::uint8_t> record = decodeRecord(line, path);
        const unsigned length = record[0];
        const unsigned address = record[1] << 8 | record[2];
        if (record[3] == kEnd) {
            return;
        }
        if (record[3] != kData) {
            continue;
        }
        if (address + length > memory.size()) {
            throw std::runtime_error("HEX data beyond memory in " + path.string());
        }
        for (unsigned i = 0; i < length; ++i) {
            memory[address + i] = record[4 + i];
        }
    }
}

} // namespace coretest
