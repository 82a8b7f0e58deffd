// SPDX-License-Identifier: MIT
#include "CoreFixture.h"

#include <iomanip>

namespace coretest {

std::uint8_t RecordingBus::ReadXdata(std::uint16_t address)
{
    const std::uint8_t value = Xdata.contains(address) ? Xdata[address] : 0;
    Accesses.push_back({'r', address, value});
    return value;
}

void RecordingBus::WriteXdata(std::uint16_t address, std::uint8_t value)
{
    Accesses.push_back({'w', address, value});
}

std::uint8_t RecordingBus::ReadSfr(std::uint8_t address)
{
    const std::uint8_t value = Sfrs.contains(address) ? Sfrs[address] : 0;
    Accesses.push_back({'R', address, value});
    return value;
}

void RecordingBus::WriteSfr(std::uint8_t address, std::uint8_t value)
{
    Accesses.push_back({'W', address, value});
    Sfrs[address] = value;
}

int RecordingBus::AutovectorByte(std::uint16_t vector)
{
    AutovectorQueries.push_back(vector);
    return Autovectors.contains(vector) ? Autovectors[vector] : -1;
}

std::ostream& operator<<(std::ostream& out, const RecordingBus::Access& access)
{
    return out << access.Kind << " 0x" << std::hex << access.Address << "=0x" << unsigned{access.Value} << std::dec;
}

void PrintTo(const InstructionCase& c, std::ostream* out)
{
    *out << c.Name;
}

std::string CaseName(const ::testing::TestParamInfo<InstructionCase>& info)
{
    return info.param.Name;
}

void CoreFixture::Place(std::uint16_t address, const std::vector<std::uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.end(), ram_.begin() + address);
}

void CoreFixture::Apply(const Cell& cell)
{
    switch (cell.Space) {
    case Cell::Space::Iram: core_.SetIram(static_cast<std::uint8_t>(cell.Address), cell.Value); break;
    case Cell::Space::Sfr: core_.SetSfr(static_cast<std::uint8_t>(cell.Address), cell.Value); break;
    case Cell::Space::Xram: ram_[cell.Address] = cell.Value; break;
    }
}

std::uint8_t CoreFixture::Read(const Cell& cell) const
{
    switch (cell.Space) {
    case Cell::Space::Iram: return core_.Iram(static_cast<std::uint8_t>(cell.Address));
    case Cell::Space::Sfr: return core_.Sfr(static_cast<std::uint8_t>(cell.Address));
    case Cell::Space::Xram: break;
    }
    return ram_[cell.Address];
}

unsigned CoreFixture::Execute(const std::vector<std::uint8_t>& code, std::uint16_t address)
{
    Place(address, code);
    core_.SetPc(address);
    return core_.Step();
}

TEST_P(Instruction, ProducesStateFlagsAndCycles)
{
    const InstructionCase& c = GetParam();
    for (const Cell& cell : c.Before) {
        Apply(cell);
    }
    const std::uint64_t instructionsBefore = core_.Instructions();
    EXPECT_EQ(Execute(c.Code, c.CodeAddress), c.Cycles);
    EXPECT_EQ(core_.Instructions(), instructionsBefore + 1);
    EXPECT_EQ(core_.Pc(), c.PcAfter);
    for (const Cell& cell : c.After) {
        EXPECT_EQ(unsigned{Read(cell)}, unsigned{cell.Value}) << (cell.Space == Cell::Space::Sfr    ? "SFR"
                                                                  : cell.Space == Cell::Space::Iram ? "IRAM"
                                                                                                    : "XRAM")
                                                              << " 0x" << std::hex << cell.Address;
    }
}

} // namespace coretest
