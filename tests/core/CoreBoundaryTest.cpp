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
    Place(0x0123, {0xA5});
    core_.SetPc(0x0123);
    try {
        core_.Step();
        FAIL() << "0xA5 executed";
    } catch (const sim::Unmodelled& error) {
        EXPECT_NE(std::string(error.what()).find("0xA5"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("0x0123"), std::string::npos) << error.what();
    }
}

TEST_F(Boundary, CodeFetchOutsideRamIsUnmodelled)
{
    core_.SetPc(static_cast<std::uint16_t>(kRamSize));
    EXPECT_THROW(core_.Step(), sim::Unmodelled);
}

TEST_F(Boundary, InstructionRunningOffTheEndOfRamIsUnmodelled)
{
    Place(kRamSize - 1, {0x02}); // LJMP whose address bytes lie beyond RAM
    core_.SetPc(static_cast<std::uint16_t>(kRamSize - 1));
    EXPECT_THROW(core_.Step(), sim::Unmodelled);
}

TEST_F(Boundary, MovcOutsideRamNamesAddress)
{
    core_.SetSfr(DPH0, 0xE6);
    try {
        Execute({0x93});
        FAIL() << "MOVC outside RAM returned";
    } catch (const sim::Unmodelled& error) {
        EXPECT_NE(std::string(error.what()).find("0xE600"), std::string::npos) << error.what();
    }
}

TEST_F(Boundary, ResetValues)
{
    Place(kCodeAddress, {0x75, SP, 0x40, 0x75, CKCON, 0x07});
    core_.SetPc(kCodeAddress);
    core_.Run(6);
    core_.Reset();
    EXPECT_EQ(core_.Pc(), 0);
    const std::pair<std::uint8_t, std::uint8_t> expected[] = {
        {SP, 0x07},           {CKCON, 0x01}, {EXIF, 0x08}, {EIE, 0xE0}, {EIP, 0xE0}, {EICON, 0x40},
        {AUTOPTRSETUP, 0x06}, {DPS, 0x00},   {PSW, 0x00},  {IE, 0x00},  {ACC, 0x00}};
    for (const auto& [address, value] : expected) {
        EXPECT_EQ(core_.Sfr(address), value) << "SFR 0x" << std::hex << unsigned{address};
    }
}

TEST_F(Boundary, BitsThatAlwaysReadOne)
{
    Place(kCodeAddress, {0x75, EXIF, 0x00, 0x75, EIE, 0x00, 0x75, EIP, 0x00, 0x75, EICON, 0x00, 0x75, DPS, 0xFF});
    core_.SetPc(kCodeAddress);
    for (int i = 0; i < 5; ++i) {
        core_.Step();
    }
    EXPECT_EQ(core_.Sfr(EXIF), 0x08);
    EXPECT_EQ(core_.Sfr(EIE), 0xE0);
    EXPECT_EQ(core_.Sfr(EIP), 0xE0);
    EXPECT_EQ(core_.Sfr(EICON), 0x40);
    EXPECT_EQ(core_.Sfr(DPS), 0x01);
}

TEST_F(Boundary, ParityIsNotWritable)
{
    Execute({0x75, PSW, 0x01});
    EXPECT_EQ(core_.Sfr(PSW), 0x00);
}

TEST_F(Boundary, CoreSfrsNeverReachTheBus)
{
    Execute({0x75, IOA, 0x12});
    Execute({0xE5, OEE});
    Execute({0x75, INT2CLR, 0x01});
    EXPECT_TRUE(bus_.Accesses.empty());
}

TEST_F(Boundary, OtherSfrsGoToTheBus)
{
    bus_.Sfrs[0xBA] = 0x5C;
    Execute({0xE5, 0xBA});
    Execute({0x75, 0x8F, 0x01});
    EXPECT_EQ(core_.Sfr(ACC), 0x5C);
    EXPECT_EQ(bus_.Accesses, (std::vector<Access>{{'R', 0xBA, 0x5C}, {'W', 0x8F, 0x01}}));
}

TEST(SfrOwnership, MatchesTheRegistersTheCoreKeeps)
{
    for (const std::uint8_t address : {IOA, SP, DPL0, DPH1, DPS, CKCON, EXIF, MPAGE, AUTOPTRH1, AUTOPTRL2, INT2CLR,
                                       INT4CLR, AUTOPTRSETUP, OEE, T2CON, EICON, EIE, EIP}) {
        EXPECT_TRUE(sim::Core8051::OwnsSfr(address)) << std::hex << unsigned{address};
    }
    for (const std::uint8_t address : {0x00, 0x7F, 0x8F, 0x9C, 0xBA, 0xC9, 0xE1}) {
        EXPECT_FALSE(sim::Core8051::OwnsSfr(address)) << std::hex << unsigned{address};
    }
}

TEST_F(Boundary, MovxOutsideRamGoesToTheBus)
{
    bus_.Xdata[0xE600] = 0x02;
    core_.SetSfr(DPH0, 0xE6);
    Execute({0xE0});
    core_.SetSfr(ACC, 0x01);
    Execute({0xF0});
    EXPECT_EQ(bus_.Accesses, (std::vector<Access>{{'r', 0xE600, 0x02}, {'w', 0xE600, 0x01}}));
}

TEST_F(Boundary, AutopointerReadsRamAndIncrements)
{
    ram_[0x1000] = 0x3A;
    core_.SetSfr(AUTOPTRSETUP, AUTOPTRSETUP_APTREN | AUTOPTRSETUP_APTR1INC);
    core_.SetSfr(AUTOPTRH1, 0x10);
    core_.SetSfr(AUTOPTRL1, 0x00);
    core_.SetSfr(DPH0, 0xE6);
    core_.SetSfr(DPL0, 0x7B);
    EXPECT_EQ(Execute({0xE0}), 3u);
    EXPECT_EQ(core_.Sfr(ACC), 0x3A);
    EXPECT_EQ(core_.Sfr(AUTOPTRL1), 0x01);
    EXPECT_TRUE(bus_.Accesses.empty());
}

TEST_F(Boundary, SecondAutopointerWritesTheBusWithoutIncrement)
{
    core_.SetSfr(AUTOPTRSETUP, AUTOPTRSETUP_APTREN);
    core_.SetSfr(AUTOPTRH2, 0xE6);
    core_.SetSfr(AUTOPTRL2, 0x78);
    core_.SetSfr(MPAGE, 0xE6);
    core_.SetIram(0x00, 0x7C);
    core_.SetSfr(ACC, 0x40);
    Execute({0xF2});
    EXPECT_EQ(bus_.Accesses, (std::vector<Access>{{'w', 0xE678, 0x40}}));
    EXPECT_EQ(core_.Sfr(AUTOPTRL2), 0x78);
}

TEST_F(Boundary, AutopointerCarriesIntoHighByte)
{
    core_.SetSfr(AUTOPTRSETUP, AUTOPTRSETUP_APTREN | AUTOPTRSETUP_APTR2INC);
    core_.SetSfr(AUTOPTRH2, 0x20);
    core_.SetSfr(AUTOPTRL2, 0xFF);
    core_.SetSfr(DPH0, 0xE6);
    core_.SetSfr(DPL0, 0x7C);
    core_.SetSfr(ACC, 0x99);
    Execute({0xF0});
    EXPECT_EQ(ram_[0x20FF], 0x99);
    EXPECT_EQ(core_.Sfr(AUTOPTRH2), 0x21);
    EXPECT_EQ(core_.Sfr(AUTOPTRL2), 0x00);
}

TEST_F(Boundary, AutodataWithoutApptrenIsAPlainBusAddress)
{
    core_.SetSfr(AUTOPTRSETUP, 0x06);
    core_.SetSfr(DPH0, 0xE6);
    core_.SetSfr(DPL0, 0x7B);
    Execute({0xE0});
    EXPECT_EQ(bus_.Accesses, (std::vector<Access>{{'r', 0xE67B, 0x00}}));
}

TEST_F(Boundary, RunStopsAtTheFirstInstructionBoundaryPastTheTarget)
{
    Place(kCodeAddress, {0x02, 0x01, 0x00}); // LJMP to itself: 4 cycles each
    core_.SetPc(kCodeAddress);
    EXPECT_EQ(core_.Run(5), 8u);
    EXPECT_EQ(core_.Cycles(), 8u);
    EXPECT_EQ(core_.Instructions(), 2u);
}

TEST_F(Boundary, PeripheralsCannotTouchBusSfrsThroughTheCore)
{
    EXPECT_THROW(core_.SetSfr(0xBA, 1), std::invalid_argument);
    EXPECT_THROW(core_.Sfr(0xBA), std::invalid_argument);
}

} // namespace
} // namespace coretest
