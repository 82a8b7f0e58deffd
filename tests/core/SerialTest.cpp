// SPDX-License-Identifier: MIT
// Serial transmission: a write to SBUF0/SBUF1 sets TI after the character time of the port's
// mode and baud clock, and the character is kept for the rack. RAM is zeroed, so after the
// write the core runs NOPs (one cycle each).
#include "CoreFixture.h"
#include "Fx2Registers.h"

namespace coretest {
namespace {

using namespace fx2::sfr;

constexpr std::uint8_t kMovDirectImmediate = 0x75;

struct SerialCase {
    const char* Name;
    unsigned Port;
    std::vector<Cell> Before;
    unsigned ClockMHz;
    std::uint8_t Uart230;
    std::uint64_t CharacterCycles;
};

void PrintTo(const SerialCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SerialPorts : public CoreFixture, public ::testing::WithParamInterface<SerialCase> {
protected:
    std::uint8_t Scon() const { return GetParam().Port == 0 ? SCON0 : SCON1; }
    std::uint8_t Sbuf() const { return GetParam().Port == 0 ? SBUF0 : SBUF1; }
};

TEST_P(SerialPorts, TiFollowsTheCharacterTimeOfTheChosenBaudClock)
{
    const SerialCase& c = GetParam();
    for (const Cell& cell : c.Before) {
        Apply(cell);
    }
    core_.SetClockMHz(c.ClockMHz);
    core_.SetUart230(c.Uart230);
    // The character time runs from the instruction that writes SBUF.
    const std::uint64_t written = core_.Cycles();
    Execute({kMovDirectImmediate, Sbuf(), 'K'});
    EXPECT_TRUE(core_.SerialOutput(c.Port).empty()) << "still being sent";

    while ((core_.Sfr(Scon()) & SCON0_TI_0) == 0 && core_.Cycles() - written < 1'000'000) {
        core_.Step();
    }

    EXPECT_EQ(core_.Cycles() - written, c.CharacterCycles);
    EXPECT_EQ(core_.SerialOutput(c.Port), std::vector<std::uint8_t>{'K'});
    EXPECT_TRUE(core_.SerialOutput(1 - c.Port).empty());
}

constexpr std::uint8_t kTimer1Mode2 = TMOD_M1_1;

const SerialCase kSerialCases[] = {
    {"Mode0AtClockBy12", 0, {Sfr(SCON0, 0x00)}, 12, 0, 8 * 3},
    {"Mode0AtClockBy4WithSm2", 0, {Sfr(SCON0, SCON0_SM2_0)}, 12, 0, 8 * 1},
    {"Mode2AtClockBy64", 0, {Sfr(SCON0, SCON0_SM0_0)}, 12, 0, 11 * 16},
    {"Mode2AtClockBy32WithSmod0", 0, {Sfr(SCON0, SCON0_SM0_0), Sfr(PCON, PCON_SMOD0)}, 12, 0, 11 * 8},
    {"Mode1OnTimer1AtClockBy4WithSmod0",
     0,
     {Sfr(SCON0, SCON0_SM1_0), Sfr(TMOD, kTimer1Mode2), Sfr(TH1, 0xB2), Sfr(CKCON, 0x01 | CKCON_T1M),
      Sfr(PCON, PCON_SMOD0), Sfr(TCON, TCON_TR1)},
     48,
     0,
     10 * 16 * 78},
    {"Mode3OnTimer1AtClockBy12",
     0,
     {Sfr(SCON0, SCON0_SM0_0 | SCON0_SM1_0), Sfr(TMOD, kTimer1Mode2), Sfr(TH1, 0xFD), Sfr(TCON, TCON_TR1)},
     12,
     0,
     11 * 32 * 3 * 3},
    {"Mode1OnTimer2",
     0,
     {Sfr(SCON0, SCON0_SM1_0), Sfr(RCAP2H, 0xFF), Sfr(RCAP2L, 0xD9), Sfr(T2CON, T2CON_TCLK | T2CON_TR2)},
     12,
     0,
     10 * 8 * 39},
    {"Port1Mode1OnTimer1WithSmod1",
     1,
     {Sfr(SCON1, SCON1_SM1_1), Sfr(TMOD, kTimer1Mode2), Sfr(TH1, 0xFF), Sfr(CKCON, 0x01 | CKCON_T1M),
      Sfr(EICON, 0x40 | EICON_SMOD1), Sfr(TCON, TCON_TR1)},
     12,
     0,
     10 * 16 * 1},
    {"Port1IgnoresTimer2",
     1,
     {Sfr(SCON1, SCON1_SM1_1), Sfr(TMOD, kTimer1Mode2), Sfr(TH1, 0xFF), Sfr(TCON, TCON_TR1),
      Sfr(T2CON, T2CON_TCLK | T2CON_TR2)},
     12,
     0,
     10 * 32 * 3},
    // 10 bits at 230400 baud with 12 M cycles a second: 520.8 cycles, the last bit out at 521.
    {"Mode1OnTheInternal230kClockAt48MHz", 0, {Sfr(SCON0, SCON0_SM1_0)}, 48, 0x01, 521},
    {"Port1OnTheInternal230kClockAt12MHz", 1, {Sfr(SCON1, SCON1_SM1_1)}, 12, 0x02, 131},
};

INSTANTIATE_TEST_SUITE_P(Baud, SerialPorts, ::testing::ValuesIn(kSerialCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct RefusedBaudCase {
    const char* Name;
    std::vector<Cell> Before;
};

void PrintTo(const RefusedBaudCase& c, std::ostream* out)
{
    *out << c.Name;
}

class RefusedBaudClocks : public CoreFixture, public ::testing::WithParamInterface<RefusedBaudCase> {};

TEST_P(RefusedBaudClocks, AreRefusedAtTheWriteInsteadOfNeverSettingTi)
{
    for (const Cell& cell : GetParam().Before) {
        Apply(cell);
    }
    EXPECT_THROW(Execute({kMovDirectImmediate, SBUF0, 'K'}), sim::Unmodelled);
}

INSTANTIATE_TEST_SUITE_P(
    Baud, RefusedBaudClocks,
    ::testing::Values(RefusedBaudCase{"Timer1Stopped", {Sfr(SCON0, SCON0_SM1_0), Sfr(TMOD, kTimer1Mode2)}},
                      RefusedBaudCase{"Timer1InMode1", {Sfr(SCON0, SCON0_SM1_0), Sfr(TMOD, 0x10), Sfr(TCON, TCON_TR1)}},
                      RefusedBaudCase{"Timer2Stopped", {Sfr(SCON0, SCON0_SM1_0), Sfr(T2CON, T2CON_TCLK)}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CoreFixture, SbufWrittenWhileACharacterIsOutIsRefused)
{
    Apply(Sfr(SCON0, 0x00));
    Execute({kMovDirectImmediate, SBUF0, 'a'});
    EXPECT_THROW(Execute({kMovDirectImmediate, SBUF0, 'b'}, kCodeAddress + 3), sim::Unmodelled);
}

} // namespace
} // namespace coretest
