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
    const char* name;
    unsigned port;
    std::vector<Cell> before;
    unsigned clockMHz;
    std::uint8_t uart230;
    std::uint64_t characterCycles;
};

void PrintTo(const SerialCase& c, std::ostream* out)
{
    *out << c.name;
}

class SerialPorts : public CoreFixture, public ::testing::WithParamInterface<SerialCase> {
protected:
    std::uint8_t scon() const { return GetParam().port == 0 ? SCON0 : SCON1; }
    std::uint8_t sbuf() const { return GetParam().port == 0 ? SBUF0 : SBUF1; }
};

TEST_P(SerialPorts, TiFollowsTheCharacterTimeOfTheChosenBaudClock)
{
    const SerialCase& c = GetParam();
    for (const Cell& cell : c.before) {
        apply(cell);
    }
    core_.setClockMHz(c.clockMHz);
    core_.setUart230(c.uart230);
    // The character time runs from the instruction that writes SBUF.
    const std::uint64_t written = core_.cycles();
    execute({kMovDirectImmediate, sbuf(), 'K'});
    EXPECT_TRUE(core_.serialOutput(c.port).empty()) << "still being sent";

    while ((core_.sfr(scon()) & SCON0_TI_0) == 0 && core_.cycles() - written < 1'000'000) {
        core_.step();
    }

    EXPECT_EQ(core_.cycles() - written, c.characterCycles);
    EXPECT_EQ(core_.serialOutput(c.port), std::vector<std::uint8_t>{'K'});
    EXPECT_TRUE(core_.serialOutput(1 - c.port).empty());
}

constexpr std::uint8_t kTimer1Mode2 = TMOD_M1_1;

const SerialCase kSerialCases[] = {
    {"Mode0AtClockBy12", 0, {sfr(SCON0, 0x00)}, 12, 0, 8 * 3},
    {"Mode0AtClockBy4WithSm2", 0, {sfr(SCON0, SCON0_SM2_0)}, 12, 0, 8 * 1},
    {"Mode2AtClockBy64", 0, {sfr(SCON0, SCON0_SM0_0)}, 12, 0, 11 * 16},
    {"Mode2AtClockBy32WithSmod0", 0, {sfr(SCON0, SCON0_SM0_0), sfr(PCON, PCON_SMOD0)}, 12, 0, 11 * 8},
    {"Mode1OnTimer1AtClockBy4WithSmod0",
     0,
     {sfr(SCON0, SCON0_SM1_0), sfr(TMOD, kTimer1Mode2), sfr(TH1, 0xB2), sfr(CKCON, 0x01 | CKCON_T1M),
      sfr(PCON, PCON_SMOD0), sfr(TCON, TCON_TR1)},
     48,
     0,
     10 * 16 * 78},
    {"Mode3OnTimer1AtClockBy12",
     0,
     {sfr(SCON0, SCON0_SM0_0 | SCON0_SM1_0), sfr(TMOD, kTimer1Mode2), sfr(TH1, 0xFD), sfr(TCON, TCON_TR1)},
     12,
     0,
     11 * 32 * 3 * 3},
    {"Mode1OnTimer2",
     0,
     {sfr(SCON0, SCON0_SM1_0), sfr(RCAP2H, 0xFF), sfr(RCAP2L, 0xD9), sfr(T2CON, T2CON_TCLK | T2CON_TR2)},
     12,
     0,
     10 * 8 * 39},
    {"Port1Mode1OnTimer1WithSmod1",
     1,
     {sfr(SCON1, SCON1_SM1_1), sfr(TMOD, kTimer1Mode2), sfr(TH1, 0xFF), sfr(CKCON, 0x01 | CKCON_T1M),
      sfr(EICON, 0x40 | EICON_SMOD1), sfr(TCON, TCON_TR1)},
     12,
     0,
     10 * 16 * 1},
    {"Port1IgnoresTimer2",
     1,
     {sfr(SCON1, SCON1_SM1_1), sfr(TMOD, kTimer1Mode2), sfr(TH1, 0xFF), sfr(TCON, TCON_TR1),
      sfr(T2CON, T2CON_TCLK | T2CON_TR2)},
     12,
     0,
     10 * 32 * 3},
    // 10 bits at 230400 baud with 12 M cycles a second: 520.8 cycles, the last bit out at 521.
    {"Mode1OnTheInternal230kClockAt48MHz", 0, {sfr(SCON0, SCON0_SM1_0)}, 48, 0x01, 521},
    {"Port1OnTheInternal230kClockAt12MHz", 1, {sfr(SCON1, SCON1_SM1_1)}, 12, 0x02, 131},
};

INSTANTIATE_TEST_SUITE_P(Baud, SerialPorts, ::testing::ValuesIn(kSerialCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedBaudCase {
    const char* name;
    std::vector<Cell> before;
};

void PrintTo(const RefusedBaudCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedBaudClocks : public CoreFixture, public ::testing::WithParamInterface<RefusedBaudCase> {};

TEST_P(RefusedBaudClocks, AreRefusedAtTheWriteInsteadOfNeverSettingTi)
{
    for (const Cell& cell : GetParam().before) {
        apply(cell);
    }
    EXPECT_THROW(execute({kMovDirectImmediate, SBUF0, 'K'}), sim::Unmodelled);
}

INSTANTIATE_TEST_SUITE_P(
    Baud, RefusedBaudClocks,
    ::testing::Values(RefusedBaudCase{"Timer1Stopped", {sfr(SCON0, SCON0_SM1_0), sfr(TMOD, kTimer1Mode2)}},
                      RefusedBaudCase{"Timer1InMode1", {sfr(SCON0, SCON0_SM1_0), sfr(TMOD, 0x10), sfr(TCON, TCON_TR1)}},
                      RefusedBaudCase{"Timer2Stopped", {sfr(SCON0, SCON0_SM1_0), sfr(T2CON, T2CON_TCLK)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreFixture, SbufWrittenWhileACharacterIsOutIsRefused)
{
    apply(sfr(SCON0, 0x00));
    execute({kMovDirectImmediate, SBUF0, 'a'});
    EXPECT_THROW(execute({kMovDirectImmediate, SBUF0, 'b'}, kCodeAddress + 3), sim::Unmodelled);
}

} // namespace
} // namespace coretest
