// SPDX-License-Identifier: MIT
// Timers 0/1 in modes 0-3 and timer 2 in auto-reload and capture, at clock/12 (every third
// machine cycle) and clock/4 (every machine cycle). RAM is zeroed, so the core runs NOPs.
#include "CoreFixture.h"
#include "Fx2Registers.h"

namespace coretest {
namespace {

using namespace fx2::sfr;

struct TimerCase {
    const char* name;
    std::vector<Cell> before;
    std::uint64_t cycles;
    std::vector<Cell> after;
};

void PrintTo(const TimerCase& c, std::ostream* out)
{
    *out << c.name;
}

class Timers : public CoreFixture, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(Timers, CountAndFlagOverflow)
{
    const TimerCase& c = GetParam();
    for (const Cell& cell : c.before) {
        apply(cell);
    }
    ASSERT_EQ(core_.run(c.cycles), c.cycles);
    for (const Cell& cell : c.after) {
        EXPECT_EQ(unsigned{read(cell)}, unsigned{cell.value}) << "SFR 0x" << std::hex << cell.address;
    }
}

// clang-format off
const TimerCase kTimers[] = {
    {"Mode1AtClockBy12CountsEveryThirdCycle",
     {sfr(TMOD, 0x01), sfr(TH0, 0xFF), sfr(TL0, 0xF0), sfr(TCON, TCON_TR0)}, 9,
     {sfr(TL0, 0xF3), sfr(TH0, 0xFF), sfr(TCON, TCON_TR0)}},
    {"Mode1OverflowSetsTf0",
     {sfr(TMOD, 0x01), sfr(TH0, 0xFF), sfr(TL0, 0xFE), sfr(TCON, TCON_TR0)}, 6,
     {sfr(TL0, 0x00), sfr(TH0, 0x00), sfr(TCON, TCON_TR0 | TCON_TF0)}},
    {"Mode1AtClockBy4CountsEveryCycle",
     {sfr(CKCON, 0x01 | CKCON_T0M), sfr(TMOD, 0x01), sfr(TL0, 0x10), sfr(TCON, TCON_TR0)}, 7,
     {sfr(TL0, 0x17)}},
    {"StoppedTimerDoesNotCount", {sfr(TMOD, 0x01), sfr(TL0, 0x10)}, 30, {sfr(TL0, 0x10)}},
    {"CounterModeDoesNotCountWithoutPins",
     {sfr(TMOD, 0x05), sfr(TL0, 0x10), sfr(TCON, TCON_TR0)}, 30, {sfr(TL0, 0x10)}},
    {"Mode0ThirteenBitOverflow",
     {sfr(CKCON, CKCON_T0M), sfr(TMOD, 0x00), sfr(TH0, 0xFF), sfr(TL0, 0x1F), sfr(TCON, TCON_TR0)}, 1,
     {sfr(TH0, 0x00), sfr(TL0, 0x00), sfr(TCON, TCON_TR0 | TCON_TF0)}},
    {"Mode0CarriesFromFiveLowBits",
     {sfr(CKCON, CKCON_T0M), sfr(TMOD, 0x00), sfr(TH0, 0x00), sfr(TL0, 0x1F), sfr(TCON, TCON_TR0)}, 1,
     {sfr(TH0, 0x01), sfr(TL0, 0x00)}},
    {"Mode2ReloadsFromTh0",
     {sfr(CKCON, CKCON_T0M), sfr(TMOD, 0x02), sfr(TH0, 0xF0), sfr(TL0, 0xFE), sfr(TCON, TCON_TR0)}, 3,
     {sfr(TL0, 0xF1), sfr(TH0, 0xF0), sfr(TCON, TCON_TR0 | TCON_TF0)}},
    {"Mode3SplitsTimer0",
     {sfr(CKCON, CKCON_T0M), sfr(TMOD, 0x03), sfr(TH0, 0xFF), sfr(TL0, 0xFF),
      sfr(TCON, TCON_TR0 | TCON_TR1)}, 1,
     {sfr(TL0, 0x00), sfr(TH0, 0x00), sfr(TCON, TCON_TR0 | TCON_TR1 | TCON_TF0 | TCON_TF1)}},
    {"Timer1Mode1SetsTf1",
     {sfr(CKCON, CKCON_T1M), sfr(TMOD, 0x10), sfr(TH1, 0xFF), sfr(TL1, 0xFF), sfr(TCON, TCON_TR1)}, 1,
     {sfr(TL1, 0x00), sfr(TCON, TCON_TR1 | TCON_TF1)}},
    {"Timer1Mode3Halts",
     {sfr(CKCON, CKCON_T1M), sfr(TMOD, 0x30), sfr(TL1, 0x05), sfr(TCON, TCON_TR1)}, 10, {sfr(TL1, 0x05)}},
    {"Timer2AutoReload",
     {sfr(CKCON, CKCON_T2M), sfr(RCAP2H, 0xFF), sfr(RCAP2L, 0xF0), sfr(TH2, 0xFF), sfr(TL2, 0xFE),
      sfr(T2CON, T2CON_TR2)}, 3,
     {sfr(TH2, 0xFF), sfr(TL2, 0xF1), sfr(T2CON, T2CON_TR2 | T2CON_TF2)}},
    {"Timer2CaptureModeWrapsToZero",
     {sfr(CKCON, CKCON_T2M), sfr(RCAP2H, 0xFF), sfr(RCAP2L, 0xF0), sfr(TH2, 0xFF), sfr(TL2, 0xFF),
      sfr(T2CON, T2CON_TR2 | T2CON_CPRL2)}, 2,
     {sfr(TH2, 0x00), sfr(TL2, 0x01), sfr(T2CON, T2CON_TR2 | T2CON_CPRL2 | T2CON_TF2)}},
    {"Timer2AtClockBy12",
     {sfr(TH2, 0x12), sfr(TL2, 0x00), sfr(T2CON, T2CON_TR2)}, 12, {sfr(TL2, 0x04), sfr(TH2, 0x12)}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Timer, Timers, ::testing::ValuesIn(kTimers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimerInterrupt, Timer0OverflowIsTakenAsAnInterrupt)
{
    std::vector<std::uint8_t> ram(kRamSize);
    RecordingBus bus;
    sim::Core8051 core(ram, bus);
    core.setSfr(IE, IE_EA | 0x02);
    core.setSfr(CKCON, CKCON_T0M);
    core.setSfr(TMOD, 0x01);
    core.setSfr(TH0, 0xFF);
    core.setSfr(TL0, 0xFD);
    core.setSfr(TCON, TCON_TR0);
    core.setPc(kCodeAddress);
    for (int i = 0; i < 3; ++i) {
        core.step();
    }
    EXPECT_EQ(core.sfr(TCON) & TCON_TF0, TCON_TF0);
    core.step();
    EXPECT_EQ(core.pc(), 0x0B);
}

} // namespace
} // namespace coretest
