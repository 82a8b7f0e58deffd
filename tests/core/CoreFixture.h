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
        char Kind; // 'r'/'w' XDATA, 'R'/'W' SFR
        std::uint16_t Address;
        std::uint8_t Value;
        bool operator==(const Access&) const = default;
    };

    std::uint8_t ReadXdata(std::uint16_t address) override;
    void WriteXdata(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t ReadSfr(std::uint8_t address) override;
    void WriteSfr(std::uint8_t address, std::uint8_t value) override;
    int AutovectorByte(std::uint16_t vector) override;

    std::vector<Access> Accesses;
    std::map<std::uint16_t, std::uint8_t> Xdata; // what off-RAM XDATA reads return
    std::map<std::uint8_t, std::uint8_t> Sfrs;   // what bus SFR reads return
    std::map<std::uint16_t, int> Autovectors;    // vector -> byte; absent: -1
    std::vector<std::uint16_t> AutovectorQueries;
};

std::ostream& operator<<(std::ostream& out, const RecordingBus::Access& access);

// One piece of state: internal RAM (any of the 256 bytes), a core SFR, or XDATA in RAM.
struct Cell {
    enum class Space { Iram, Sfr, Xram } Space;
    std::uint16_t Address;
    std::uint8_t Value;
};

inline Cell Iram(std::uint8_t address, std::uint8_t value)
{
    return {Cell::Space::Iram, address, value};
}
inline Cell Sfr(std::uint8_t address, std::uint8_t value)
{
    return {Cell::Space::Sfr, address, value};
}
inline Cell Xram(std::uint16_t address, std::uint8_t value)
{
    return {Cell::Space::Xram, address, value};
}

inline constexpr std::uint16_t kCodeAddress = 0x0100;
inline constexpr std::size_t kRamSize = 0x4000;

struct InstructionCase {
    std::string Name;
    std::vector<std::uint8_t> Code; // placed at kCodeAddress and executed as one instruction
    std::vector<Cell> Before;
    std::vector<Cell> After;
    unsigned Cycles;
    std::uint16_t PcAfter; // absolute
    std::uint16_t CodeAddress = kCodeAddress;
};

void PrintTo(const InstructionCase& c, std::ostream* out);

class CoreFixture : public ::testing::Test {
protected:
    void Place(std::uint16_t address, const std::vector<std::uint8_t>& bytes);
    void Apply(const Cell& cell);
    std::uint8_t Read(const Cell& cell) const;
    // Places `code` at `address`, points PC at it and steps once.
    unsigned Execute(const std::vector<std::uint8_t>& code, std::uint16_t address = kCodeAddress);

    std::vector<std::uint8_t> ram_ = std::vector<std::uint8_t>(kRamSize);
    RecordingBus bus_;
    sim::Core8051 core_{ram_, bus_};
};

class Instruction : public CoreFixture, public ::testing::WithParamInterface<InstructionCase> {};

std::string CaseName(const ::testing::TestParamInfo<InstructionCase>& info);

} // namespace coretest
