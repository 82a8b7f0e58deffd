// SPDX-License-Identifier: MIT
// Timers 0/1 in modes 0-3 and timer 2 in auto-reload and capture, at clock/12 (every third
// machine cycle) and clock/4 (every machine cycle). RAM is zeroed, so the core runs NOPs.
#include "CoreFixture.h"
#include "Fx2Registers.h"

namespace coretest {
namespace {

using namespace fx2::sfr;

struct TimerCase {
    const char* Name;
    std::vector<Cell> Before;
    std::uint64_t Cycles;
    std::vector<Cell> After;
};

void PrintTo(const TimerCase& c, std::ostream* out)
{
    *out << c.Name;
}

class Timers : public CoreFixture, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(Timers, CountAndFlagOverflow)
{
    const TimerCase& c = GetParam();
    for (const Cell& cell : c.Before) {
        Apply(cell);
    }
    ASSERT_EQ(core_.Run(c.Cycles), c.Cycles);
    for (const Cell& cell : c.After) {
        EXPECT_EQ(unsigned{Read(cell)}, unsigned{cell.Value}) << "SFR 0x" << std::hex << cell.Address;
    }
}

// clang-format off
const TimerCase kTimers[] = {
    {"Mode1AtClockBy12CountsEveryThirdCycle",
     {Sfr(TMOD, 0x01), Sfr(TH0, 0xFF), Sfr(TL0, 0xF0), Sfr(TCON, TCON_TR0)}, 9,
     {Sfr(TL0, 0xF3), Sfr(TH0, 0xFF), Sfr(TCON, TCON_TR0)}},
    {"Mode1OverflowSetsTf0",
     {Sfr(TMOD, 0x01), Sfr(TH0, 0xFF), Sfr(TL0, 0xFE), Sfr(TCON, TCON_TR0)}, 6,
     {Sfr(TL0, 0x00), Sfr(TH0, 0x00), Sfr(TCON, TCON_TR0 | TCON_TF0)}},
    {"Mode1AtClockBy4CountsEveryCycle",
     {Sfr(CKCON, 0x01 | CKCON_T0M), Sfr(TMOD, 0x01), Sfr(TL0, 0x10), Sfr(TCON, TCON_TR0)}, 7,
     {Sfr(TL0, 0x17)}},
    {"StoppedTimerDoesNotCount", {Sfr(TMOD, 0x01), Sfr(TL0, 0x10)}, 30, {Sfr(TL0, 0x10)}},
    {"CounterModeDoesNotCountWithoutPins",
     {Sfr(TMOD, 0x05), Sfr(TL0, 0x10), Sfr(TCON, TCON_TR0)}, 30, {Sfr(TL0, 0x10)}},
    {"Mode0ThirteenBitOverflow",
     {Sfr(CKCON, CKCON_T0M), Sfr(TMOD, 0x00), Sfr(TH0, 0xFF), Sfr(TL0, 0x1F), Sfr(TCON, TCON_TR0)}, 1,
     {Sfr(TH0, 0x00), Sfr(TL0, 0x00), Sfr(TCON, TCON_TR0 | TCON_TF0)}},
    {"Mode0CarriesFromFiveLowBits",
     {Sfr(CKCON, CKCON_T0M), Sfr(TMOD, 0x00), Sfr(TH0, 0x00), Sfr(TL0, 0x1F), Sfr(TCON, TCON_TR0)}, 1,
     {Sfr(TH0, 0x01), Sfr(TL0, 0x00)}},
    {"Mode2ReloadsFromTh0",
     {Sfr(CKCON, CKCON_T0M), Sfr(TMOD, 0x02), Sfr(TH0, 0xF0), Sfr(TL0, 0xFE), Sfr(TCON, TCON_TR0)}, 3,
     {Sfr(TL0, 0xF1), Sfr(TH0, 0xF0), Sfr(TCON, TCON_TR0 | TCON_TF0)}},
    {"Mode3SplitsTimer0",
     {Sfr(CKCON, CKCON_T0M), Sfr(TMOD, 0x03), Sfr(TH0, 0xFF), Sfr(TL0, 0xFF),
      Sfr(TCON, TCON_TR0 | TCON_TR1)}, 1,
     {Sfr(TL0, 0x00), Sfr(TH0, 0x00), Sfr(TCON, TCON_TR0 | TCON_TR1 | TCON_TF0 | TCON_TF1)}},
    {"Timer1Mode1SetsTf1",
     {Sfr(CKCON, CKCON_T1M), Sfr(TMOD, 0x10), Sfr(TH1, 0xFF), Sfr(TL1, 0xFF), Sfr(TCON, TCON_TR1)}, 1,
     {Sfr(TL1, 0x00), Sfr(TCON, TCON_TR1 | TCON_TF1)}},
    {"Timer1Mode3Halts",
     {Sfr(CKCON, CKCON_T1M), Sfr(TMOD, 0x30), Sfr(TL1, 0x05), Sfr(TCON, TCON_TR1)}, 10, {Sfr(TL1, 0x05)}},
    {"Timer2AutoReload",
     {Sfr(CKCON, CKCON_T2M), Sfr(RCAP2H, 0xFF), Sfr(RCAP2L, 0xF0), Sfr(TH2, 0xFF), Sfr(TL2, 0xFE),
      Sfr(T2CON, T2CON_TR2)}, 3,
     {Sfr(TH2, 0xFF), Sfr(TL2, 0xF1), Sfr(T2CON, T2CON_TR2 | T2CON_TF2)}},
    {"Timer2CaptureModeWrapsToZero",
     {Sfr(CKCON, CKCON_T2M), Sfr(RCAP2H, 0xFF), Sfr(RCAP2L, 0xF0), Sfr(TH2, 0xFF), Sfr(TL2, 0xFF),
      Sfr(T2CON, T2CON_TR2 | T2CON_CPRL2)}, 2,
     {Sfr(TH2, 0x00), Sfr(TL2, 0x01), Sfr(T2CON, T2CON_TR2 | T2CON_CPRL2 | T2CON_TF2)}},
    {"Timer2AtClockBy12",
     {Sfr(TH2, 0x12), Sfr(TL2, 0x00), Sfr(T2CON, T2CON_TR2)}, 12, {Sfr(TL2, 0x04), Sfr(TH2, 0x12)}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Timer, Timers, ::testing::ValuesIn(kTimers),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TimerInterrupt, Timer0OverflowIsTakenAsAnInterrupt)
{
    std::vector<std::uint8_t> ram(kRamSize);
    RecordingBus bus;
    sim::Core8051 core(ram, bus);
    core.SetSfr(IE, IE_EA | 0x02);
    core.SetSfr(CKCON, CKCON_T0M);
    core.SetSfr(TMOD, 0x01);
    core.SetSfr(TH0, 0xFF);
    core.SetSfr(TL0, 0xFD);
    core.SetSfr(TCON, TCON_TR0);
    core.SetPc(kCodeAddress);
    for (int i = 0; i < 3; ++i) {
        core.Step();
    }
    EXPECT_EQ(core.Sfr(TCON) & TCON_TF0, TCON_TF0);
    core.Step();
    EXPECT_EQ(core.Pc(), 0x0B);
}

} // namespace
} // namespace coretest
