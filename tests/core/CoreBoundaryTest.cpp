// SPDX-License-Identifier: MIT
// What the core keeps and what it hands to the bus; reset values and bits that always read 1;
// autopointers; and the cases it refuses with sim::Unmodelled.
#include "CoreFixture.h"
#include "Fx2Registers.h"

#include <string>

namespace coretest {
namespace {

using namespace fx2::sfr;
using Access = RecordingBus::Access;

class Boundary : public CoreFixture {};

TEST_F(Boundary, UndefinedOpcodeNamesOpcodeAndPc)
{
    place(0x0123, {0xA5});
    core_.setPc(0x0123);
    try {
        core_.step();
        FAIL() << "0xA5 executed";
    } catch (const sim::Unmodelled& error) {
        EXPECT_NE(std::string(error.what()).find("0xA5"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("0x0123"), std::string::npos) << error.what();
    }
}

TEST_F(Boundary, CodeFetchOutsideRamIsUnmodelled)
{
    core_.setPc(static_cast<std::uint16_t>(kRamSize));
    EXPECT_THROW(core_.step(), sim::Unmodelled);
}

TEST_F(Boundary, InstructionRunningOffTheEndOfRamIsUnmodelled)
{
    place(kRamSize - 1, {0x02}); // LJMP whose address bytes lie beyond RAM
    core_.setPc(static_cast<std::uint16_t>(kRamSize - 1));
    EXPECT_THROW(core_.step(), sim::Unmodelled);
}

TEST_F(Boundary, MovcOutsideRamNamesAddress)
{
    core_.setSfr(DPH0, 0xE6);
    try {
        execute({0x93});
        FAIL() << "MOVC outside RAM returned";
    } catch (const sim::Unmodelled& error) {
        EXPECT_NE(std::string(error.what()).find("0xE600"), std::string::npos) << error.what();
    }
}

TEST_F(Boundary, ResetValues)
{
    place(kCodeAddress, {0x75, SP, 0x40, 0x75, CKCON, 0x07});
    core_.setPc(kCodeAddress);
    core_.run(6);
    core_.reset();
    EXPECT_EQ(core_.pc(), 0);
    const std::pair<std::uint8_t, std::uint8_t> expected[] = {
        {SP, 0x07},           {CKCON, 0x01}, {EXIF, 0x08}, {EIE, 0xE0}, {EIP, 0xE0}, {EICON, 0x40},
        {AUTOPTRSETUP, 0x06}, {DPS, 0x00},   {PSW, 0x00},  {IE, 0x00},  {ACC, 0x00}};
    for (const auto& [address, value] : expected) {
        EXPECT_EQ(core_.sfr(address), value) << "SFR 0x" << std::hex << unsigned{address};
    }
}

TEST_F(Boundary, BitsThatAlwaysReadOne)
{
    place(kCodeAddress, {0x75, EXIF, 0x00, 0x75, EIE, 0x00, 0x75, EIP, 0x00, 0x75, EICON, 0x00, 0x75, DPS, 0xFF});
    core_.setPc(kCodeAddress);
    for (int i = 0; i < 5; ++i) {
        core_.step();
    }
    EXPECT_EQ(core_.sfr(EXIF), 0x08);
    EXPECT_EQ(core_.sfr(EIE), 0xE0);
    EXPECT_EQ(core_.sfr(EIP), 0xE0);
    EXPECT_EQ(core_.sfr(EICON), 0x40);
    EXPECT_EQ(core_.sfr(DPS), 0x01);
}

TEST_F(Boundary, ParityIsNotWritable)
{
    execute({0x75, PSW, 0x01});
    EXPECT_EQ(core_.sfr(PSW), 0x00);
}

TEST_F(Boundary, CoreSfrsNeverReachTheBus)
{
    execute({0x75, IOA, 0x12});
    execute({0xE5, OEE});
    execute({0x75, INT2CLR, 0x01});
    EXPECT_TRUE(bus_.accesses.empty());
}

TEST_F(Boundary, OtherSfrsGoToTheBus)
{
    bus_.sfrs[0xBA] = 0x5C;
    execute({0xE5, 0xBA});
    execute({0x75, 0x8F, 0x01});
    EXPECT_EQ(core_.sfr(ACC), 0x5C);
    EXPECT_EQ(bus_.accesses, (std::vector<Access>{{'R', 0xBA, 0x5C}, {'W', 0x8F, 0x01}}));
}

TEST(SfrOwnership, MatchesTheRegistersTheCoreKeeps)
{
    for (const std::uint8_t address : {IOA, SP, DPL0, DPH1, DPS, CKCON, EXIF, MPAGE, AUTOPTRH1, AUTOPTRL2, INT2CLR,
                                       INT4CLR, AUTOPTRSETUP, OEE, T2CON, EICON, EIE, EIP}) {
        EXPECT_TRUE(sim::Core8051::ownsSfr(address)) << std::hex << unsigned{address};
    }
    for (const std::uint8_t address : {0x00, 0x7F, 0x8F, 0x9C, 0xBA, 0xC9, 0xE1}) {
        EXPECT_FALSE(sim::Core8051::ownsSfr(address)) << std::hex << unsigned{address};
    }
}

TEST_F(Boundary, MovxOutsideRamGoesToTheBus)
{
    bus_.xdata[0xE600] = 0x02;
    core_.setSfr(DPH0, 0xE6);
    execute({0xE0});
    core_.setSfr(ACC, 0x01);
    execute({0xF0});
    EXPECT_EQ(bus_.accesses, (std::vector<Access>{{'r', 0xE600, 0x02}, {'w', 0xE600, 0x01}}));
}

TEST_F(Boundary, AutopointerReadsRamAndIncrements)
{
    ram_[0x1000] = 0x3A;
    core_.setSfr(AUTOPTRSETUP, AUTOPTRSETUP_APTREN | AUTOPTRSETUP_APTR1INC);
    core_.setSfr(AUTOPTRH1, 0x10);
    core_.setSfr(AUTOPTRL1, 0x00);
    core_.setSfr(DPH0, 0xE6);
    core_.setSfr(DPL0, 0x7B);
    EXPECT_EQ(execute({0xE0}), 3u);
    EXPECT_EQ(core_.sfr(ACC), 0x3A);
    EXPECT_EQ(core_.sfr(AUTOPTRL1), 0x01);
    EXPECT_TRUE(bus_.accesses.empty());
}

TEST_F(Boundary, SecondAutopointerWritesTheBusWithoutIncrement)
{
    core_.setSfr(AUTOPTRSETUP, AUTOPTRSETUP_APTREN);
    core_.setSfr(AUTOPTRH2, 0xE6);
    core_.setSfr(AUTOPTRL2, 0x78);
    core_.setSfr(MPAGE, 0xE6);
    core_.setIram(0x00, 0x7C);
    core_.setSfr(ACC, 0x40);
    execute({0xF2});
    EXPECT_EQ(bus_.accesses, (std::vector<Access>{{'w', 0xE678, 0x40}}));
    EXPECT_EQ(core_.sfr(AUTOPTRL2), 0x78);
}

TEST_F(Boundary, AutopointerCarriesIntoHighByte)
{
    core_.setSfr(AUTOPTRSETUP, AUTOPTRSETUP_APTREN | AUTOPTRSETUP_APTR2INC);
    core_.setSfr(AUTOPTRH2, 0x20);
    core_.setSfr(AUTOPTRL2, 0xFF);
    core_.setSfr(DPH0, 0xE6);
    core_.setSfr(DPL0, 0x7C);
    core_.setSfr(ACC, 0x99);
    execute({0xF0});
    EXPECT_EQ(ram_[0x20FF], 0x99);
    EXPECT_EQ(core_.sfr(AUTOPTRH2), 0x21);
    EXPECT_EQ(core_.sfr(AUTOPTRL2), 0x00);
}

TEST_F(Boundary, AutodataWithoutApptrenIsAPlainBusAddress)
{
    core_.setSfr(AUTOPTRSETUP, 0x06);
    core_.setSfr(DPH0, 0xE6);
    core_.setSfr(DPL0, 0x7B);
    execute({0xE0});
    EXPECT_EQ(bus_.accesses, (std::vector<Access>{{'r', 0xE67B, 0x00}}));
}

TEST_F(Boundary, RunStopsAtTheFirstInstructionBoundaryPastTheTarget)
{
    place(kCodeAddress, {0x02, 0x01, 0x00}); // LJMP to itself: 4 cycles each
    core_.setPc(kCodeAddress);
    EXPECT_EQ(core_.run(5), 8u);
    EXPECT_EQ(core_.cycles(), 8u);
    EXPECT_EQ(core_.instructions(), 2u);
}

TEST_F(Boundary, PeripheralsCannotTouchBusSfrsThroughTheCore)
{
    EXPECT_THROW(core_.setSfr(0xBA, 1), std::invalid_argument);
    EXPECT_THROW(core_.sfr(0xBA), std::invalid_argument);
}

} // namespace
} // namespace coretest
