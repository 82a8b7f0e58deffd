// SPDX-License-Identifier: MIT
// A core on 16 KB of RAM with a bus that records what reaches it, and the table-driven
// instruction case shared by the per-group test files.
#pragma once

#include "Core8051.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace coretest {

class RecordingBus : public sim::CoreBus {
public:
    struct Access {
        char kind; // 'r'/'w' XDATA, 'R'/'W' SFR
        std::uint16_t address;
        std::uint8_t value;
        bool operator==(const Access&) const = default;
    };

    std::uint8_t readXdata(std::uint16_t address) override;
    void writeXdata(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t readSfr(std::uint8_t address) override;
    void writeSfr(std::uint8_t address, std::uint8_t value) override;
    int autovectorByte(std::uint16_t vector) override;

    std::vector<Access> accesses;
    std::map<std::uint16_t, std::uint8_t> xdata; // what off-RAM XDATA reads return
    std::map<std::uint8_t, std::uint8_t> sfrs;   // what bus SFR reads return
    std::map<std::uint16_t, int> autovectors;    // vector -> byte; absent: -1
    std::vector<std::uint16_t> autovectorQueries;
};

std::ostream& operator<<(std::ostream& out, const RecordingBus::Access& access);

// One piece of state: internal RAM (any of the 256 bytes), a core SFR, or XDATA in RAM.
struct Cell {
    enum class Space { Iram, Sfr, Xram } space;
    std::uint16_t address;
    std::uint8_t value;
};

inline Cell iram(std::uint8_t address, std::uint8_t value)
{
    return {Cell::Space::Iram, address, value};
}
inline Cell sfr(std::uint8_t address, std::uint8_t value)
{
    return {Cell::Space::Sfr, address, value};
}
inline Cell xram(std::uint16_t address, std::uint8_t value)
{
    return {Cell::Space::Xram, address, value};
}

inline constexpr std::uint16_t kCodeAddress = 0x0100;
inline constexpr std::size_t kRamSize = 0x4000;

struct InstructionCase {
    std::string name;
    std::vector<std::uint8_t> code; // placed at kCodeAddress and executed as one instruction
    std::vector<Cell> before;
    std::vector<Cell> after;
    unsigned cycles;
    std::uint16_t pcAfter; // absolute
    std::uint16_t codeAddress = kCodeAddress;
};

void PrintTo(const InstructionCase& c, std::ostream* out);

class CoreFixture : public ::testing::Test {
protected:
    void place(std::uint16_t address, const std::vector<std::uint8_t>& bytes);
    void apply(const Cell& cell);
    std::uint8_t read(const Cell& cell) const;
    // Places `code` at `address`, points PC at it and steps once.
    unsigned execute(const std::vector<std::uint8_t>& code, std::uint16_t address = kCodeAddress);

    std::vector<std::uint8_t> ram_ = std::vector<std::uint8_t>(kRamSize);
    RecordingBus bus_;
    sim::Core8051 core_{ram_, bus_};
};

class Instruction : public CoreFixture, public ::testing::WithParamInterface<InstructionCase> {};

std::string caseName(const ::testing::TestParamInfo<InstructionCase>& info);

} // namespace coretest
