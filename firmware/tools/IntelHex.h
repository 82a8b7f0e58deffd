// SPDX-License-Identifier: MIT
// Reads an Intel HEX file (as SDCC writes it) into the bytes it places at each address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>

namespace firmware_tools {

// Every data byte of a file by its 16-bit address.
using MemoryImage = std::map<std::uint16_t, std::uint8_t>;

// A fault in the file, with the 1-based line it was found on.
class HexError : public std::runtime_error {
public:
    HexError(std::size_t line, const std::string& what);
    std::size_t Line() const { return line_; }

private:
    std::size_t line_;
};

// Accepts data records (type 00) and one end-of-file record (01), which must come last;
// blank lines are skipped. Throws HexError on a malformed record, a wrong checksum, a
// record type other than those two, data past 0xFFFF, a byte given twice, or a missing
// end-of-file record.
MemoryImage ParseIntelHex(std::istream& input);

// ParseIntelHex on the file at `path`; throws std::runtime_error when the file cannot be
// opened.
MemoryImage ReadIntelHexFile(const std::filesystem::path& path);

} // namespace firmware_tools
