// SPDX-License-Identifier: MIT
// Interrupt entry: vectors, priority levels and natural order, nesting, RETI, the one-instruction
// delay after RETI or an IE/IP write, which flags the hardware clears, and autovectoring.
#include "CoreFixture.h"
#include "Fx2Registers.h"

namespace coretest {
namespace {

using namespace fx2::sfr;

constexpr std::uint8_t kNop = 0x00;
constexpr std::uint8_t kReti = 0x32;

class Interrupts : public CoreFixture {
protected:
    // Main code at 0x0100 and RAM around the vectors are NOPs (zeroed RAM), RETI where asked.
    void Enable(std::uint8_t ie, std::uint8_t eie = 0xE0)
    {
        core_.SetSfr(IE, static_cast<std::uint8_t>(IE_EA | ie));
        core_.SetSfr(EIE, eie);
        core_.SetPc(kCodeAddress);
    }

    std::uint16_t ReturnAddressOnStack() const
    {
        const std::uint8_t sp = core_.Sfr(SP);
        return static_cast<std::uint16_t>(core_.Iram(sp) << 8 | core_.Iram(static_cast<std::uint8_t>(sp - 1)));
    }
};

TEST_F(Interrupts, TimerOverflowVectorsPushesPcAndClearsItsFlag)
{
    Enable(0x02);
    core_.SetSfr(TCON, TCON_TF0);
    const std::uint64_t instructions = core_.Instructions();
    EXPECT_EQ(core_.Step(), 4u);
    EXPECT_EQ(core_.Pc(), 0x000B);
    EXPECT_EQ(ReturnAddressOnStack(), kCodeAddress);
    EXPECT_EQ(core_.Sfr(TCON) & TCON_TF0, 0);
    EXPECT_EQ(core_.Instructions(), instructions);
}

TEST_F(Interrupts, NothingIsTakenWithoutEaOrWithoutItsEnable)
{
    core_.SetSfr(TCON, TCON_TF0);
    core_.SetSfr(IE, 0x02);
    core_.SetPc(kCodeAddress);
    core_.Step();
    EXPECT_EQ(core_.Pc(), kCodeAddress + 1);
    core_.SetSfr(IE, IE_EA | 0x08);
    core_.Step();
    EXPECT_EQ(core_.Pc(), kCodeAddress + 2);
}

struct VectorCase {
    const char* Name;
    std::uint8_t FlagSfr;
    std::uint8_t Flag;
    std::uint8_t AlsoSet; // the INT0/INT1 edge selection
    std::uint8_t Ie;
    std::uint8_t Eie;
    std::uint16_t Vector;
    bool FlagClearedOnEntry;
};

class InterruptVectors : public Interrupts, public ::testing::WithParamInterface<VectorCase> {};

TEST_P(InterruptVectors, EachSourceReachesItsVector)
{
    const VectorCase& c = GetParam();
    Enable(c.Ie, c.Eie);
    core_.SetSfr(c.FlagSfr, static_cast<std::uint8_t>(core_.Sfr(c.FlagSfr) | c.Flag | c.AlsoSet));
    core_.Step();
    EXPECT_EQ(core_.Pc(), c.Vector);
    EXPECT_EQ((core_.Sfr(c.FlagSfr) & c.Flag) == 0, c.FlagClearedOnEntry);
}

void PrintTo(const VectorCase& c, std::ostream* out)
{
    *out << c.Name;
}

const VectorCase kVectors[] = {
    {"Int0Edge", TCON, TCON_IE0, TCON_IT0, 0x01, 0xE0, 0x03, true},
    {"Int0LevelKeepsFlag", TCON, TCON_IE0, 0, 0x01, 0xE0, 0x03, false},
    {"Timer0", TCON, TCON_TF0, 0, 0x02, 0xE0, 0x0B, true},
    {"Int1Edge", TCON, TCON_IE1, TCON_IT1, 0x04, 0xE0, 0x13, true},
    {"Int1LevelKeepsFlag", TCON, TCON_IE1, 0, 0x04, 0xE0, 0x13, false},
    {"Timer1", TCON, TCON_TF1, 0, 0x08, 0xE0, 0x1B, true},
    {"Uart0", SCON0, SCON0_RI_0, 0, 0x10, 0xE0, 0x23, false},
    {"Timer2", T2CON, T2CON_TF2, 0, 0x20, 0xE0, 0x2B, false},
    {"Resume", EICON, EICON_RESI, EICON_ERESI, 0x00, 0xE0, 0x33, false},
    {"Uart1", SCON1, SCON1_TI_1, 0, 0x40, 0xE0, 0x3B, false},
    {"Usb", EXIF, EXIF_USBINT, 0, 0x00, 0xE1, 0x43, false},
    {"I2c", EXIF, EXIF_I2CINT, 0, 0x00, 0xE2, 0x4B, false},
    {"Int4", EXIF, EXIF_IE4, 0, 0x00, 0xE4, 0x53, false},
    {"Int5", EXIF, EXIF_IE5, 0, 0x00, 0xE8, 0x5B, false},
    {"Int6", EICON, EICON_INT6, 0, 0x00, 0xF0, 0x63, false},
};

INSTANTIATE_TEST_SUITE_P(Sources, InterruptVectors, ::testing::ValuesIn(kVectors),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Interrupts, NaturalOrderDecidesWithinALevel)
{
    Enable(0x01 | 0x08);
    core_.SetSfr(TCON, TCON_TF1 | TCON_IE0 | TCON_IT0);
    core_.Step();
    EXPECT_EQ(core_.Pc(), 0x03);
}

TEST_F(Interrupts, HighPriorityBeatsNaturalOrder)
{
    Enable(0x02, 0xE1);
    core_.SetSfr(EIP, 0xE1);
    core_.SetSfr(TCON, TCON_TF0);
    core_.SetSfr(EXIF, EXIF_USBINT);
    core_.Step();
    EXPECT_EQ(core_.Pc(), 0x43);
}

TEST_F(Interrupts, ResumeBeatsAHighPrioritySource)
{
    Enable(0x01);
    core_.SetSfr(IP, 0x01);
    core_.SetSfr(TCON, TCON_IE0 | TCON_IT0);
    core_.SetSfr(EICON, EICON_RESI | EICON_ERESI);
    core_.Step();
    EXPECT_EQ(core_.Pc(), 0x33);
}

TEST_F(Interrupts, HighPreemptsALowHandlerButLowDoesNot)
{
    Enable(0x02 | 0x08, 0xE1);
    core_.SetSfr(EIP, 0xE1);
    core_.SetSfr(TCON, TCON_TF0);
    core_.Step(); // into the timer 0 handler (low)
    ASSERT_EQ(core_.Pc(), 0x0B);
    core_.SetSfr(TCON, TCON_TF1);
    core_.Step(); // first handler instruction always runs
    core_.Step();
    EXPECT_EQ(core_.Pc(), 0x0D) << "a low source must wait for the low handler";
    core_.SetSfr(EXIF, EXIF_USBINT);
    core_.Step();
    EXPECT_EQ(core_.Pc(), 0x43);
    core_.SetSfr(EXIF, 0);
    core_.Step();
    EXPECT_EQ(core_.Pc(), 0x44) << "nothing preempts a high handler";
}

TEST_F(Interrupts, RetiRestoresTheLevelAndRunsOneInstructionFirst)
{
    ram_[0x0B] = kReti;
    Enable(0x02 | 0x08);
    core_.SetSfr(TCON, TCON_TF0);
    core_.Step();
    core_.SetSfr(TCON, TCON_TF1);
    core_.Step(); // RETI
    EXPECT_EQ(core_.Pc(), kCodeAddress);
    core_.Step();
    EXPECT_EQ(core_.Pc(), kCodeAddress + 1) << "one main instruction runs after RETI";
    core_.Step();
    EXPECT_EQ(core_.Pc(), 0x1B) << "the level was freed by RETI";
}

TEST_F(Interrupts, WritingIeDelaysTheNextInterruptByOneInstruction)
{
    core_.SetSfr(TCON, TCON_TF0);
    Place(kCodeAddress, {0x75, IE, 0x82, kNop, kNop});
    core_.SetPc(kCodeAddress);
    core_.Step();
    core_.Step();
    EXPECT_EQ(core_.Pc(), kCodeAddress + 4);
    core_.Step();
    EXPECT_EQ(core_.Pc(), 0x0B);
}

TEST_F(Interrupts, WritingEipAlsoDelays)
{
    Enable(0x02);
    core_.SetSfr(TCON, 0);
    Place(kCodeAddress, {0x75, EIP, 0x00, kNop});
    core_.Step();
    core_.SetSfr(TCON, TCON_TF0);
    core_.Step();
    EXPECT_EQ(core_.Pc(), kCodeAddress + 4);
}

struct AutovectorCase {
    const char* Name;
    std::uint8_t Eie;
    std::uint8_t Exif;
    std::uint16_t Vector;
    int Byte;
    std::uint16_t Landing;
};

class Autovectors : public Interrupts, public ::testing::WithParamInterface<AutovectorCase> {};

TEST_P(Autovectors, ReplaceTheLowJumpByteForThatFetchOnly)
{
    const AutovectorCase& c = GetParam();
    Place(c.Vector, {0x02, 0x01, 0x00}); // LJMP 0x0100 + table offset
    if (c.Byte >= 0) {
        bus_.Autovectors[c.Vector] = c.Byte;
    }
    Enable(0x00, c.Eie);
    core_.SetSfr(EXIF, c.Exif);
    core_.Step();
    core_.Step();
    EXPECT_EQ(bus_.AutovectorQueries, std::vector<std::uint16_t>{c.Vector});
    EXPECT_EQ(core_.Pc(), c.Landing);
    EXPECT_EQ(ram_[c.Vector + 2u], 0x00) << "RAM is not changed";
    EXPECT_NE(core_.Sfr(EXIF) & c.Exif, 0) << "EXIF flags are cleared by software only";
}

void PrintTo(const AutovectorCase& c, std::ostream* out)
{
    *out << c.Name;
}

const AutovectorCase kAutovectors[] = {
    {"Int2On", 0xE1, EXIF_USBINT, 0x43, 0x10, 0x0110},
    {"Int2Off", 0xE1, EXIF_USBINT, 0x43, -1, 0x0100},
    {"Int4On", 0xE4, EXIF_IE4, 0x53, 0x84, 0x0184},
};

INSTANTIATE_TEST_SUITE_P(Int2AndInt4, Autovectors, ::testing::ValuesIn(kAutovectors),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Interrupts, OtherVectorsDoNotAskForAnAutovector)
{
    Enable(0x02, 0xE2);
    core_.SetSfr(TCON, TCON_TF0);
    core_.SetSfr(EXIF, EXIF_I2CINT);
    core_.Step();
    EXPECT_TRUE(bus_.AutovectorQueries.empty());
}

} // namespace
} // namespace coretest
