// SPDX-License-Identifier: MIT
// Runs each program of programs/ on the core and on ucsim's s51 and compares where they end:
// instruction count, internal RAM, the SFRs both model and the program's XDATA.
#include "Core8051.h"
#include "Fx2Registers.h"
#include "LoadIntelHex.h"
#include "S51Session.h"
#include "SdccMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t kRamSize = 0x4000;
constexpr std::uint64_t kInstructionLimit = 50'000'000;

// The programs live entirely in RAM, so the bus must never be reached.
class UnreachableBus : public sim::CoreBus {
public:
    std::uint8_t ReadXdata(std::uint16_t address) override { throw Unexpected("XDATA read", address); }
    void WriteXdata(std::uint16_t address, std::uint8_t) override { throw Unexpected("XDATA write", address); }
    std::uint8_t ReadSfr(std::uint8_t address) override { throw Unexpected("SFR read", address); }
    void WriteSfr(std::uint8_t address, std::uint8_t) override { throw Unexpected("SFR write", address); }
    int AutovectorByte(std::uint16_t) override { return -1; }

private:
    static std::logic_error Unexpected(const char* what, unsigned address)
    {
        return std::logic_error(std::string(what) + " on the bus at " + std::to_string(address));
    }
};

struct CoreRun {
    std::vector<std::uint8_t> Ram = std::vector<std::uint8_t>(kRamSize);
    UnreachableBus Bus;
    sim::Core8051 Core{Ram, Bus};
};

class CoreVsS51 : public ::testing::TestWithParam<const char*> {
protected:
    std::filesystem::path Artefact(const char* extension) const
    {
        return std::filesystem::path(KV4810_CORE_PROGRAM_DIR) / GetParam() / (std::string(GetParam()) + extension);
    }
};

TEST_P(CoreVsS51, EndsInTheSameState)
{
    const auto hex = Artefact(".ihx");
    const auto map = Artefact(".map");
    const auto end = static_cast<std::uint16_t>(coretest::MapSymbol(map, "end_of_program"));
    const auto xramStart = static_cast<std::uint16_t>(coretest::MapSymbol(map, "s_XSEG"));
    const auto xramLength = static_cast<std::uint16_t>(coretest::MapSymbol(map, "l_XSEG"));
    const coretest::S51State reference = coretest::RunS51({KV4810_S51, hex, end, xramStart, xramLength, 40});

    CoreRun run;
    coretest::LoadIntelHex(hex, run.Ram);
    while (run.Core.Pc() != end && run.Core.Instructions() < kInstructionLimit) {
        run.Core.Step();
    }
    ASSERT_EQ(run.Core.Pc(), end) << "the core never reached end_of_program";

    EXPECT_EQ(run.Core.Instructions(), reference.Instructions);
    for (unsigned address = 0; address < 256; ++address) {
        EXPECT_EQ(run.Core.Iram(static_cast<std::uint8_t>(address)), reference.Iram[address])
            << "internal RAM at " << address;
    }
    for (const std::uint8_t address :
         {fx2::sfr::ACC, fx2::sfr::B, fx2::sfr::PSW, fx2::sfr::SP, fx2::sfr::DPL0, fx2::sfr::DPH0}) {
        EXPECT_EQ(run.Core.Sfr(address), reference.Sfr[address - 0x80]) << "SFR " << unsigned{address};
    }
    for (unsigned offset = 0; offset < xramLength; ++offset) {
        EXPECT_EQ(run.Ram[xramStart + offset], reference.Xram[offset]) << "XDATA at " << xramStart + offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, CoreVsS51,
                         ::testing::Values("arithmetic", "flags", "bcd", "bits", "muldiv", "jumps", "stack", "indirect",
                                           "recursion", "tables"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
