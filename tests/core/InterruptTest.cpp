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
    void enable(std::uint8_t ie, std::uint8_t eie = 0xE0)
    {
        core_.setSfr(IE, static_cast<std::uint8_t>(IE_EA | ie));
        core_.setSfr(EIE, eie);
        core_.setPc(kCodeAddress);
    }

    std::uint16_t returnAddressOnStack() const
    {
        const std::uint8_t sp = core_.sfr(SP);
        return static_cast<std::uint16_t>(core_.iram(sp) << 8 | core_.iram(static_cast<std::uint8_t>(sp - 1)));
    }
};

TEST_F(Interrupts, TimerOverflowVectorsPushesPcAndClearsItsFlag)
{
    enable(0x02);
    core_.setSfr(TCON, TCON_TF0);
    const std::uint64_t instructions = core_.instructions();
    EXPECT_EQ(core_.step(), 4u);
    EXPECT_EQ(core_.pc(), 0x000B);
    EXPECT_EQ(returnAddressOnStack(), kCodeAddress);
    EXPECT_EQ(core_.sfr(TCON) & TCON_TF0, 0);
    EXPECT_EQ(core_.instructions(), instructions);
}

TEST_F(Interrupts, NothingIsTakenWithoutEaOrWithoutItsEnable)
{
    core_.setSfr(TCON, TCON_TF0);
    core_.setSfr(IE, 0x02);
    core_.setPc(kCodeAddress);
    core_.step();
    EXPECT_EQ(core_.pc(), kCodeAddress + 1);
    core_.setSfr(IE, IE_EA | 0x08);
    core_.step();
    EXPECT_EQ(core_.pc(), kCodeAddress + 2);
}

struct VectorCase {
    const char* name;
    std::uint8_t flagSfr;
    std::uint8_t flag;
    std::uint8_t alsoSet; // the INT0/INT1 edge selection
    std::uint8_t ie;
    std::uint8_t eie;
    std::uint16_t vector;
    bool flagClearedOnEntry;
};

class InterruptVectors : public Interrupts, public ::testing::WithParamInterface<VectorCase> {};

TEST_P(InterruptVectors, EachSourceReachesItsVector)
{
    const VectorCase& c = GetParam();
    enable(c.ie, c.eie);
    core_.setSfr(c.flagSfr, static_cast<std::uint8_t>(core_.sfr(c.flagSfr) | c.flag | c.alsoSet));
    core_.step();
    EXPECT_EQ(core_.pc(), c.vector);
    EXPECT_EQ((core_.sfr(c.flagSfr) & c.flag) == 0, c.flagClearedOnEntry);
}

void PrintTo(const VectorCase& c, std::ostream* out)
{
    *out << c.name;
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
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Interrupts, NaturalOrderDecidesWithinALevel)
{
    enable(0x01 | 0x08);
    core_.setSfr(TCON, TCON_TF1 | TCON_IE0 | TCON_IT0);
    core_.step();
    EXPECT_EQ(core_.pc(), 0x03);
}

TEST_F(Interrupts, HighPriorityBeatsNaturalOrder)
{
    enable(0x02, 0xE1);
    core_.setSfr(EIP, 0xE1);
    core_.setSfr(TCON, TCON_TF0);
    core_.setSfr(EXIF, EXIF_USBINT);
    core_.step();
    EXPECT_EQ(core_.pc(), 0x43);
}

TEST_F(Interrupts, ResumeBeatsAHighPrioritySource)
{
    enable(0x01);
    core_.setSfr(IP, 0x01);
    core_.setSfr(TCON, TCON_IE0 | TCON_IT0);
    core_.setSfr(EICON, EICON_RESI | EICON_ERESI);
    core_.step();
    EXPECT_EQ(core_.pc(), 0x33);
}

TEST_F(Interrupts, HighPreemptsALowHandlerButLowDoesNot)
{
    enable(0x02 | 0x08, 0xE1);
    core_.setSfr(EIP, 0xE1);
    core_.setSfr(TCON, TCON_TF0);
    core_.step(); // into the timer 0 handler (low)
    ASSERT_EQ(core_.pc(), 0x0B);
    core_.setSfr(TCON, TCON_TF1);
    core_.step(); // first handler instruction always runs
    core_.step();
    EXPECT_EQ(core_.pc(), 0x0D) << "a low source must wait for the low handler";
    core_.setSfr(EXIF, EXIF_USBINT);
    core_.step();
    EXPECT_EQ(core_.pc(), 0x43);
    core_.setSfr(EXIF, 0);
    core_.step();
    EXPECT_EQ(core_.pc(), 0x44) << "nothing preempts a high handler";
}

TEST_F(Interrupts, RetiRestoresTheLevelAndRunsOneInstructionFirst)
{
    ram_[0x0B] = kReti;
    enable(0x02 | 0x08);
    core_.setSfr(TCON, TCON_TF0);
    core_.step();
    core_.setSfr(TCON, TCON_TF1);
    core_.step(); // RETI
    EXPECT_EQ(core_.pc(), kCodeAddress);
    core_.step();
    EXPECT_EQ(core_.pc(), kCodeAddress + 1) << "one main instruction runs after RETI";
    core_.step();
    EXPECT_EQ(core_.pc(), 0x1B) << "the level was freed by RETI";
}

TEST_F(Interrupts, WritingIeDelaysTheNextInterruptByOneInstruction)
{
    core_.setSfr(TCON, TCON_TF0);
    place(kCodeAddress, {0x75, IE, 0x82, kNop, kNop});
    core_.setPc(kCodeAddress);
    core_.step();
    core_.step();
    EXPECT_EQ(core_.pc(), kCodeAddress + 4);
    core_.step();
    EXPECT_EQ(core_.pc(), 0x0B);
}

TEST_F(Interrupts, WritingEipAlsoDelays)
{
    enable(0x02);
    core_.setSfr(TCON, 0);
    place(kCodeAddress, {0x75, EIP, 0x00, kNop});
    core_.step();
    core_.setSfr(TCON, TCON_TF0);
    core_.step();
    EXPECT_EQ(core_.pc(), kCodeAddress + 4);
}

struct AutovectorCase {
    const char* name;
    std::uint8_t eie;
    std::uint8_t exif;
    std::uint16_t vector;
    int byte;
    std::uint16_t landing;
};

class Autovectors : public Interrupts, public ::testing::WithParamInterface<AutovectorCase> {};

TEST_P(Autovectors, ReplaceTheLowJumpByteForThatFetchOnly)
{
    const AutovectorCase& c = GetParam();
    place(c.vector, {0x02, 0x01, 0x00}); // LJMP 0x0100 + table offset
    if (c.byte >= 0) {
        bus_.autovectors[c.vector] = c.byte;
    }
    enable(0x00, c.eie);
    core_.setSfr(EXIF, c.exif);
    core_.step();
    core_.step();
    EXPECT_EQ(bus_.autovectorQueries, std::vector<std::uint16_t>{c.vector});
    EXPECT_EQ(core_.pc(), c.landing);
    EXPECT_EQ(ram_[c.vector + 2u], 0x00) << "RAM is not changed";
    EXPECT_NE(core_.sfr(EXIF) & c.exif, 0) << "EXIF flags are cleared by software only";
}

void PrintTo(const AutovectorCase& c, std::ostream* out)
{
    *out << c.name;
}

const AutovectorCase kAutovectors[] = {
    {"Int2On", 0xE1, EXIF_USBINT, 0x43, 0x10, 0x0110},
    {"Int2Off", 0xE1, EXIF_USBINT, 0x43, -1, 0x0100},
    {"Int4On", 0xE4, EXIF_IE4, 0x53, 0x84, 0x0184},
};

INSTANTIATE_TEST_SUITE_P(Int2AndInt4, Autovectors, ::testing::ValuesIn(kAutovectors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Interrupts, OtherVectorsDoNotAskForAnAutovector)
{
    enable(0x02, 0xE2);
    core_.setSfr(TCON, TCON_TF0);
    core_.setSfr(EXIF, EXIF_I2CINT);
    core_.step();
    EXPECT_TRUE(bus_.autovectorQueries.empty());
}

} // namespace
} // namespace coretest
