// SPDX-License-Identifier: MIT
#include "CoreFixture.h"

#include <iomanip>

namespace coretest {

std::uint8_t RecordingBus::readXdata(std::uint16_t address)
{
    const std::uint8_t value = xdata.contains(address) ? xdata[address] : 0;
    accesses.push_back({'r', address, value});
    return value;
}

void RecordingBus::writeXdata(std::uint16_t address, std::uint8_t value)
{
    accesses.push_back({'w', address, value});
}

std::uint8_t RecordingBus::readSfr(std::uint8_t address)
{
    const std::uint8_t value = sfrs.contains(address) ? sfrs[address] : 0;
    accesses.push_back({'R', address, value});
    return value;
}

void RecordingBus::writeSfr(std::uint8_t address, std::uint8_t value)
{
    accesses.push_back({'W', address, value});
    sfrs[address] = value;
}

int RecordingBus::autovectorByte(std::uint16_t vector)
{
    autovectorQueries.push_back(vector);
    return autovectors.contains(vector) ? autovectors[vector] : -1;
}

std::ostream& operator<<(std::ostream& out, const RecordingBus::Access& access)
{
    return out << access.kind << " 0x" << std::hex << access.address << "=0x" << unsigned{access.value} << std::dec;
}

void PrintTo(const InstructionCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<InstructionCase>& info)
{
    return info.param.name;
}

void CoreFixture::place(std::uint16_t address, const std::vector<std::uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.end(), ram_.begin() + address);
}

void CoreFixture::apply(const Cell& cell)
{
    switch (cell.space) {
    case Cell::Space::Iram: core_.setIram(static_cast<std::uint8_t>(cell.address), cell.value); break;
    case Cell::Space::Sfr: core_.setSfr(static_cast<std::uint8_t>(cell.address), cell.value); break;
    case Cell::Space::Xram: ram_[cell.address] = cell.value; break;
    }
}

std::uint8_t CoreFixture::read(const Cell& cell) const
{
    switch (cell.space) {
    case Cell::Space::Iram: return core_.iram(static_cast<std::uint8_t>(cell.address));
    case Cell::Space::Sfr: return core_.sfr(static_cast<std::uint8_t>(cell.address));
    case Cell::Space::Xram: break;
    }
    return ram_[cell.address];
}

unsigned CoreFixture::execute(const std::vector<std::uint8_t>& code, std::uint16_t address)
{
    place(address, code);
    core_.setPc(address);
    return core_.step();
}

TEST_P(Instruction, ProducesStateFlagsAndCycles)
{
    const InstructionCase& c = GetParam();
    for (const Cell& cell : c.before) {
        apply(cell);
    }
    const std::uint64_t instructionsBefore = core_.instructions();
    EXPECT_EQ(execute(c.code, c.codeAddress), c.cycles);
    EXPECT_EQ(core_.instructions(), instructionsBefore + 1);
    EXPECT_EQ(core_.pc(), c.pcAfter);
    for (const Cell& cell : c.after) {
        EXPECT_EQ(unsigned{read(cell)}, unsigned{cell.value}) << (cell.space == Cell::Space::Sfr    ? "SFR"
                                                                  : cell.space == Cell::Space::Iram ? "IRAM"
                                                                                                    : "XRAM")
                                                              << " 0x" << std::hex << cell.address;
    }
}

} // namespace coretest
