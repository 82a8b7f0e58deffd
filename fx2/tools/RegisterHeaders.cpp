// SPDX-License-Identifier: MIT
#include "RegisterHeaders.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace fx2_tools {
namespace {

// The C++ header keeps registers in XDATA (and their bits) in fx2::reg and the core's special
// function registers (and theirs) in fx2::sfr: the two kinds of address are of different widths.
enum class Space { Xdata, Sfr };

struct Register {
    fx2_tools::Space Space;
    std::map<std::string, unsigned> BitMasks;
};

const char kNote[] =
    "Generated from fx2/registers.txt by fx2/tools/GenerateRegisters.cpp. Do not edit: change the table.";

// `value` as 0x followed by at least `digits` upper-case hex digits.
std::string HexText(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

bool IsIdentifier(const std::string& name)
{
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !isLetter(name.front()))
        return false;
    for (char c : name)
        if (!isLetter(c) && !isDigit(c))
            return false;
    return true;
}

// The row without its comment and the blanks around it.
std::string RowText(std::string_view line)
{
    line = line.substr(0, line.find('#'));
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return std::string(line.substr(first, line.find_last_not_of(blanks) - first + 1));
}

std::vector<std::string> Fields(const std::string& row)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    while ((at = row.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = row.find_first_of(" \t", at);
        fields.push_back(row.substr(at, end - at));
        at = end;
    }
    return fields;
}

class HeaderWriter {
public:
    void Add(const std::string& row);
    RegisterHeaders Headers() const;

private:
    [[noreturn]] void Fail(const std::string& why) const;
    unsigned ParseAddress(const std::string& text, unsigned low, unsigned high) const;
    void ClaimName(const std::string& name);
    void AddMask(const std::string& registerName, const std::string& name, unsigned mask);
    void AddRegister(const std::string& name, Space space, const std::string& sdccDeclaration,
                     const std::string& cxxDeclaration, const std::vector<std::string>& cells);
    void AddBuffer(const std::string& where, const std::string& name, const std::vector<std::string>& rest);
    unsigned MaskOfBits(const std::string& registerName, const std::vector<std::string>& bits) const;
    std::string& CxxText(Space space) { return space == Space::Xdata ? cxxRegText_ : cxxSfrText_; }

    std::string row_;
    std::set<std::string> names_;
    std::map<std::string, Register> registers_;
    std::string sdccText_;
    std::string cxxRegText_;
    std::string cxxSfrText_;
};

void HeaderWriter::Fail(const std::string& why) const
{
    throw RowError("\"" + row_ + "\": " + why);
}

unsigned HeaderWriter::ParseAddress(const std::string& text, unsigned low, unsigned high) const
{
    const std::size_t prefix = 2;
    if (text.size() <= prefix || text.compare(0, prefix, "0x") != 0 ||
        text.find_first_not_of("0123456789ABCDEFabcdef", prefix) != std::string::npos)
        Fail("address \"" + text + "\" is not 0x followed by hex digits");
    const std::size_t significant = text.find_first_not_of('0', prefix);
    const bool tooLong = significant != std::string::npos && text.size() - significant > 8;
    const unsigned long long value = tooLong ? high + 1ULL : std::stoull(text.substr(prefix), nullptr, 16);
    if (value < low || value > high)
        Fail("address " + text + " is outside the space of this kind of row");
    return static_cast<unsigned>(value);
}

void HeaderWriter::ClaimName(const std::string& name)
{
    if (!IsIdentifier(name))
        Fail("\"" + name + "\" is not a C identifier");
    if (!names_.insert(name).second)
        Fail(name + " is defined twice");
}

void HeaderWriter::AddMask(const std::string& registerName, const std::string& name, unsigned mask)
{
    const std::string fullName = registerName + "_" + name;
    ClaimName(fullName);
    const std::string maskText = HexText(mask, 2);
    sdccText_ += "#define " + fullName + " " + maskText + "\n";
    CxxText(registers_.at(registerName).Space) +=
        "inline constexpr std::uint8_t " + fullName + " = " + maskText + ";\n";
}

// The eight bit cells are b7 first, '-' where there is no named bit.
void HeaderWriter::AddRegister(const std::string& name, Space space, const std::string& sdccDeclaration,
                               const std::string& cxxDeclaration, const std::vector<std::string>& cells)
{
    ClaimName(name);
    Register& entry = registers_[name];
    entry.Space = space;
    sdccText_ += "\n" + sdccDeclaration + ";\n";
    CxxText(space) += "\n" + cxxDeclaration + ";\n";
    if (cells.size() != 8)
        Fail(std::to_string(cells.size()) + " bit cells, where a register has 8 (b7 first, '-' for none)");
    unsigned mask = 0x80;
    for (const std::string& cell : cells) {
        if (cell != "-") {
            AddMask(name, cell, mask);
            entry.BitMasks[cell] = mask;
        }
        mask >>= 1;
    }
}

void HeaderWriter::AddBuffer(const std::string& where, const std::string& name, const std::vector<std::string>& rest)
{
    if (rest.size() != 1)
        Fail("a buffer row is: buffer ADDRESS NAME SIZE");
    const unsigned first = ParseAddress(where, 0, 0xFFFF);
    const std::string& size = rest.front();
    if (size.empty() || size.front() < '1' || size.front() > '9' ||
        size.find_first_not_of("0123456789") != std::string::npos)
        Fail("size \"" + size + "\" is not a positive decimal number");
    if (size.size() > 5 || first + std::stoul(size) - 1 > 0xFFFF)
        Fail("the buffer runs past 0xFFFF");
    const unsigned last = first + static_cast<unsigned>(std::stoul(size)) - 1;
    for (const char* suffix : {"_FIRST", "_LAST", "_SIZE"})
        ClaimName(name + suffix);
    ClaimName(name);
    const std::string firstText = HexText(first, 4);
    sdccText_ += "\n__xdata __at(" + firstText + ") volatile uint8_t " + name + "[" + size + "];\n#define " + name +
                 "_SIZE " + size + "\n";
    cxxRegText_ += "\ninline constexpr std::uint16_t " + name + "_FIRST = " + firstText +
                   ";\ninline constexpr std::uint16_t " + name + "_LAST = " + HexText(last, 4) +
                   ";\ninline constexpr std::uint16_t " + name + "_SIZE = " + size + ";\n";
}

// The mask of named bits of an already defined register, for field and alias rows.
unsigned HeaderWriter::MaskOfBits(const std::string& registerName, const std::vector<std::string>& bits) const
{
    const auto found = registers_.find(registerName);
    if (found == registers_.end())
        Fail(registerName + " is not a register defined above this row");
    unsigned mask = 0;
    for (const std::string& bit : bits) {
        const auto bitMask = found->second.BitMasks.find(bit);
        if (bitMask == found->second.BitMasks.end())
            Fail(registerName + " has no bit named " + bit);
        mask |= bitMask->second;
    }
    return mask;
}

void HeaderWriter::Add(const std::string& row)
{
    row_ = row;
    if (row.find_first_of(";[]") != std::string::npos)
        Fail("';', '[' and ']' belong in comments only");
    const std::vector<std::string> fields = Fields(row);
    if (fields.size() < 3)
        Fail("too few fields");
    const std::string& kind = fields[0];
    const std::string& where = fields[1];
    const std::string& name = fields[2];
    const std::vector<std::string> rest(fields.begin() + 3, fields.end());

    if (kind == "xdata") {
        const std::string address = HexText(ParseAddress(where, 0, 0xFFFF), 4);
        AddRegister(name, Space::Xdata, "__xdata __at(" + address + ") volatile uint8_t " + name,
                    "inline constexpr std::uint16_t " + name + " = " + address, rest);
    } else if (kind == "sfr") {
        const std::string address = HexText(ParseAddress(where, 0x80, 0xFF), 2);
        AddRegister(name, Space::Sfr, "__sfr __at(" + address + ") " + name,
                    "inline constexpr std::uint8_t " + name + " = " + address, rest);
    } else if (kind == "buffer") {
        AddBuffer(where, name, rest);
    } else if (kind == "field") {
        if (rest.size() < 2)
            Fail("a field row is: field REGISTER NAME BIT BIT...");
        AddMask(where, name, MaskOfBits(where, rest));
    } else if (kind == "alias") {
        if (rest.size() != 1)
            Fail("an alias row is: alias REGISTER NAME BIT");
        AddMask(where, name, MaskOfBits(where, rest));
    } else {
        Fail("unknown kind of row \"" + kind + "\" (xdata, sfr, buffer, field or alias)");
    }
}

RegisterHeaders HeaderWriter::Headers() const
{
    return {std::string("/* SPDX-License-Identifier: MIT */\n/* ") + kNote +
                " */\n"
                "/* The FX2 registers for the helper firmware (SDCC), in the reference manual's names; each bit\n"
                " * is a mask named REGISTER_BIT. */\n"
                "#ifndef FX2REGS_H\n#define FX2REGS_H\n\n#include <stdint.h>\n" +
                sdccText_ + "\n#endif\n",
            std::string("// SPDX-License-Identifier: MIT\n// ") + kNote +
                "\n"
                "// The FX2 registers in the reference manual's names: addresses in XDATA in fx2::reg, the 8051\n"
                "// core's special function registers in fx2::sfr, bit masks named REGISTER_BIT beside their\n"
                "// register.\n"
                "#pragma once\n\n#include <cstdint>\n\nnamespace fx2::reg {\n" +
                cxxRegText_ + "\n} // namespace fx2::reg\n\nnamespace fx2::sfr {\n" + cxxSfrText_ +
                "\n} // namespace fx2::sfr\n"};
}

} // namespace

RegisterHeaders GenerateRegisterHeaders(std::string_view table)
{
    HeaderWriter writer;
    std::istringstream lines{std::string(table)};
    for (std::string line; std::getline(lines, line);) {
        const std::string row = RowText(line);
        if (!row.empty())
            writer.Add(row);
    }
    return writer.Headers();
}

} // namespace fx2_tools
