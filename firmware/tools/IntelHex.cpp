// SPDX-License-Identifier: MIT
#include "IntelHex.h"

#include <cctype>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <vector>

namespace firmware_tools {

namespace {

constexpr std::uint8_t kDataRecord = 0x00;
constexpr std::uint8_t kEndOfFileRecord = 0x01;
constexpr std::size_t kHeaderBytes = 4; // count, address high, address low, type
constexpr std::uint32_t kAddressSpace = 0x10000;

std::optional<std::uint8_t> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f')
        return static_cast<std::uint8_t>(lower - 'a' + 10);
    return std::nullopt;
}

std::string Hex(unsigned value, int digits)
{
    std::ostringstream text;
    text << "0x" << std::uppercase << std::hex << std::setfill('0') << std::setw(digits) << value;
    return text.str();
}

struct Record {
    std::uint8_t Type;
    std::uint16_t Address;
    std::vector<std::uint8_t> Data;
};

std::vector<std::uint8_t> DecodeBytes(const std::string& text, std::size_t line)
{
    if (text.empty() || text.front() != ':')
        throw HexError(line, "record does not start with ':'");
    if ((text.size() - 1) % 2 != 0)
        throw HexError(line, "record has an odd number of hex digits");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 1; i < text.size(); i += 2) {
        const auto high = HexDigit(text[i]);
        const auto low = HexDigit(text[i + 1]);
        if (!high || !low)
            throw HexError(line, "record holds a character that is not a hex digit");
        bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
    }
    return bytes;
}

Record DecodeRecord(const std::string& text, std::size_t line)
{
    const std::vector<std::uint8_t> bytes = DecodeBytes(text, line);
    if (bytes.size() < kHeaderBytes + 1 || bytes.size() != kHeaderBytes + bytes[0] + 1)
        throw HexError(line, "record length does not match its byte count");
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes)
        sum = static_cast<std::uint8_t>(sum + b);
    if (sum != 0)
        throw HexError(line, "checksum mismatch");
    return Record{
        .Type = bytes[3],
        .Address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]),
        .Data = {bytes.begin() + kHeaderBytes, bytes.end() - 1},
    };
}

void StoreData(const Record& record, std::size_t line, MemoryImage& image)
{
    if (record.Address + record.Data.size() > kAddressSpace)
        throw HexError(line, "data runs past address 0xFFFF");
    for (std::size_t i = 0; i < record.Data.size(); ++i) {
        const auto address = static_cast<std::uint16_t>(record.Address + i);
        if (!image.emplace(address, record.Data[i]).second)
            throw HexError(line, "address " + Hex(address, 4) + " is given data twice");
    }
}

std::string WithoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

} // namespace

HexError::HexError(std::size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line)
{
}

MemoryImage ParseIntelHex(std::istream& input)
{
    MemoryImage image;
    std::string text;
    std::size_t line = 0;
    std::optional<std::size_t> endLine;
    while (std::getline(input, text)) {
        ++line;
        text = WithoutLineEnd(std::move(text));
        if (text.empty())
            continue;
        if (endLine)
            throw HexError(line, "record after the end-of-file record");
        const Record record = DecodeRecord(text, line);
        if (record.Type == kDataRecord)
            StoreData(record, line, image);
        else if (record.Type == kEndOfFileRecord)
            endLine = line;
        else
            throw HexError(line, "unsupported record type " + Hex(record.Type, 2));
    }
    if (!endLine)
        throw HexError(line, "no end-of-file record");
    return image;
}

MemoryImage ReadIntelHexFile(const std::filesystem::path& path)
{
    std::ifstream input(path);
    if (!input)
        throw std::runtime_error("cannot open " + path.string());
    return ParseIntelHex(input);
}

} // namespace firmware_tools
