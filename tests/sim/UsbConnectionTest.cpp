// SPDX-License-Identifier: MIT
// The board's USB connection as firmware sees it: the bus reset and high-speed grant the host
// gives at every connect, renumeration by USBCS.DISCON with the firmware's own descriptors
// served through SUDPTR, the requests the USB core serves while firmware owns endpoint 0, what
// the firmware prints on its serial port, the scratch RAM pattern and the instruction trace of
// a refusal.
#include "Board.h"
#include "BootRom.h"
#include "DefaultDescriptors.h"
#include "FirmwareLoad.h"
#include "Fx2Registers.h"
#include "TestIds.h"
#include "TestPrograms.h"
#include "UsbLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sim;
using namespace std::chrono_literals;

constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kStandardIn = 0x80;
constexpr std::uint8_t kStandardOut = 0x00;
constexpr std::uint8_t kSetAddress = 5;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr UsbIds kFirmwareIds{0x1234, 0x5678, 0x0102};
// Firmware record (see renumerating_device.c).
constexpr std::uint16_t kResets = 0x3F00;
constexpr std::uint16_t kGrants = 0x3F01;
constexpr std::uint16_t kHighSpeedAtReset = 0x3F02;
constexpr std::uint16_t kHighSpeedAtGrant = 0x3F03;
constexpr std::uint16_t kConfiguration = 0x3F04;
constexpr std::uint16_t kAddressAtConfiguration = 0x3F05;
// What the host needs after the pull-up comes on before it can talk to the board.
constexpr SimDuration kConnectToEnumeration =
    UsbLink::kAttachDebounce + UsbLink::kResetLength + UsbLink::kResetRecovery;
// The firmware stays off the bus while it prints "DISCON\n": 7 characters of 10 bits at 9615 baud.
constexpr SimDuration kFirmwareOffTheBus = std::chrono::microseconds(7300);
constexpr SimDuration kRenumerationTime = kFirmwareOffTheBus + kConnectToEnumeration;

std::unique_ptr<Board> PoweredBoard(bool highSpeedPort = true)
{
    BoardSettings settings;
    settings.Eeprom = k24C02;
    settings.Chip.HighSpeedPort = highSpeedPort;
    auto board = std::make_unique<Board>(settings, BootHeaderFor(kTestIds));
    board->PowerUp();
    return board;
}

std::vector<std::uint8_t> Ram(Board& board, std::uint16_t address, std::uint16_t length)
{
    std::vector<std::uint8_t> bytes(length);
    EXPECT_EQ(board.Control({kVendorIn, 0xA0, address, 0, length}, bytes).Status, TransferStatus::Ok);
    return bytes;
}

std::uint8_t RamByte(Board& board, std::uint16_t address)
{
    return Ram(board, address, 1)[0];
}

std::string SerialText(Board& board)
{
    const auto& sent = board.Chip().Core().SerialOutput(0);
    return {sent.begin(), sent.end()};
}

TEST(Connection, PowerUpGivesABusResetThenHighSpeedBeforeTheHostTalks)
{
    const auto board = PoweredBoard();
    EXPECT_FALSE(board->OnBus());
    EXPECT_EQ(board->Chip().Interrupts().Read(fx2::reg::USBIRQ) & (fx2::reg::USBIRQ_URES | fx2::reg::USBIRQ_HSGRANT),
              0);
    EXPECT_EQ(board->Chip().ReadXdata(fx2::reg::USBCS) & fx2::reg::USBCS_HSM, 0) << "full speed until the grant";

    const SimTime start = board->Now();
    const std::uint8_t usbcs = RamByte(*board, fx2::reg::USBCS);

    EXPECT_TRUE(board->OnBus());
    EXPECT_GE(board->Now() - start, kConnectToEnumeration);
    EXPECT_EQ(usbcs & fx2::reg::USBCS_HSM, fx2::reg::USBCS_HSM);
    EXPECT_EQ(board->Chip().Interrupts().Read(fx2::reg::USBIRQ) & (fx2::reg::USBIRQ_URES | fx2::reg::USBIRQ_HSGRANT),
              fx2::reg::USBIRQ_URES | fx2::reg::USBIRQ_HSGRANT)
        << "latched while the core is held, without their enables";
    EXPECT_EQ(board->Chip().ReadXdata(fx2::reg::FNADDR), 1) << "the host's SET_ADDRESS after the reset";
    EXPECT_TRUE(board->EnumerationFailure().empty());
}

// A full-speed hub or host port gives the bus reset but never answers the chirp: no grant, HSM
// stays 0, and the core's default device describes itself at full speed.
TEST(Connection, AFullSpeedPortGivesTheResetButNoGrant)
{
    const auto board = PoweredBoard(false);
    const std::uint8_t usbcs = RamByte(*board, fx2::reg::USBCS);

    EXPECT_TRUE(board->OnBus());
    EXPECT_EQ(usbcs & fx2::reg::USBCS_HSM, 0);
    EXPECT_EQ(board->Chip().Interrupts().Read(fx2::reg::USBIRQ) & (fx2::reg::USBIRQ_URES | fx2::reg::USBIRQ_HSGRANT),
              fx2::reg::USBIRQ_URES);
    constexpr std::uint8_t kConfigurationType = 2;
    std::vector<std::uint8_t> configuration(255);
    const ControlResult read =
        board->Control({kStandardIn, kGetDescriptor, kConfigurationType << 8, 0, 255}, configuration);
    ASSERT_EQ(read.Status, TransferStatus::Ok);
    configuration.resize(read.Transferred);
    EXPECT_EQ(configuration, DefaultConfiguration(false, kConfigurationType));
    EXPECT_NE(configuration, DefaultConfiguration(true, kConfigurationType));
}

class Renumeration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadFirmware(*board_, TestProgram("renumerating_device")).Status, TransferStatus::Ok);
    }

    std::unique_ptr<Board> board_ = PoweredBoard();
};

TEST_F(Renumeration, DisconnectTakesTheBoardOffTheBusThenItComesBackWithItsOwnIdentity)
{
    board_->Advance(1ms);
    EXPECT_FALSE(board_->OnBus());
    std::vector<std::uint8_t> data(1);
    EXPECT_EQ(board_->Control({kVendorIn, 0xA0, fx2::reg::USBCS, 0, 1}, data).Status, TransferStatus::NoDevice);
    EXPECT_EQ(board_->Ids().ProductId, kTestIds.ProductId);

    board_->Advance(kRenumerationTime - 2ms);
    EXPECT_FALSE(board_->OnBus()) << "still being enumerated";
    board_->Advance(1ms);
    EXPECT_TRUE(board_->OnBus());
    EXPECT_TRUE(board_->EnumerationFailure().empty()) << board_->EnumerationFailure();
    EXPECT_EQ(board_->Ids().VendorId, kFirmwareIds.VendorId);
    EXPECT_EQ(board_->Ids().ProductId, kFirmwareIds.ProductId);
    EXPECT_EQ(board_->Ids().DeviceId, kFirmwareIds.DeviceId);
    EXPECT_EQ(RamByte(*board_, kConfiguration), 1) << "SET_CONFIGURATION reached the firmware";
    EXPECT_EQ(RamByte(*board_, kAddressAtConfiguration), board_->Chip().ReadXdata(fx2::reg::FNADDR));
    EXPECT_NE(board_->Chip().ReadXdata(fx2::reg::FNADDR), 0);
}

TEST_F(Renumeration, ResetAndGrantReachTheFirmwareAtEveryReconnect)
{
    board_->Advance(1ms + kRenumerationTime);
    ASSERT_TRUE(board_->OnBus());
    EXPECT_EQ(RamByte(*board_, kResets), 1);
    EXPECT_EQ(RamByte(*board_, kGrants), 1) << "the grant raised during the reset handler is not lost";
    EXPECT_EQ(RamByte(*board_, kHighSpeedAtReset), 0);
    EXPECT_EQ(RamByte(*board_, kHighSpeedAtGrant), 1);
    EXPECT_EQ(SerialText(*board_), "DISCON\nRSTH");

    ASSERT_EQ(board_->Control({kVendorOut, 0xB7, 0, 0, 0}, {}).Status, TransferStatus::Ok);
    board_->Advance(1ms);
    EXPECT_FALSE(board_->OnBus());
    board_->Advance(kRenumerationTime);
    ASSERT_TRUE(board_->OnBus());
    EXPECT_EQ(RamByte(*board_, kResets), 2);
    EXPECT_EQ(RamByte(*board_, kGrants), 2);
    EXPECT_EQ(SerialText(*board_), "DISCON\nRSTHDISCON\nRSTH");
}

struct DescriptorCase {
    const char* Name;
    std::uint16_t Value;
    std::uint16_t wLength;
    std::size_t Expected;
    std::vector<std::uint8_t> Head;
};

class SudptrDescriptors : public Renumeration, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(SudptrDescriptors, CoreSendsTheTableAsLongAsTheDescriptorAndWLengthAllow)
{
    board_->Advance(1ms + kRenumerationTime);
    ASSERT_TRUE(board_->OnBus());
    const DescriptorCase& c = GetParam();
    std::vector<std::uint8_t> data(c.wLength);

    const ControlResult result = board_->Control({kStandardIn, kGetDescriptor, c.Value, 0, c.wLength}, data);

    ASSERT_EQ(result.Status, TransferStatus::Ok);
    EXPECT_EQ(result.Transferred, c.Expected);
    EXPECT_TRUE(std::equal(c.Head.begin(), c.Head.end(), data.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SudptrDescriptors,
    ::testing::Values(DescriptorCase{"DeviceWhole", 0x0100, 64, 18, {18, 1, 0x00, 0x02}},
                      DescriptorCase{"DeviceCutByWLength", 0x0100, 8, 8, {18, 1}},
                      DescriptorCase{"ConfigurationByWTotalLengthInTwoPackets", 0x0200, 255, 100, {9, 2, 100, 0}},
                      DescriptorCase{"ConfigurationCutInsideTheSecondPacket", 0x0200, 70, 70, {9, 2}},
                      DescriptorCase{"ConfigurationCutAtThePacketEdge", 0x0200, 64, 64, {9, 2}},
                      DescriptorCase{"StringOfOneFullPacketEndsWithAnEmptyOne", 0x0301, 255, 64, {64, 3, 'S', 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Renumeration, RequestsWhileOffTheBusFindNoDeviceAndTakeNoTime)
{
    board_->Advance(1ms);
    const SimTime before = board_->Now();
    std::vector<std::uint8_t> data(1);
    EXPECT_EQ(board_->Control({kVendorIn, 0xA0, 0, 0, 1}, data).Status, TransferStatus::NoDevice);
    EXPECT_EQ(board_->Now(), before);
}

TEST_F(Renumeration, LeavingTheBusInTheMiddleOfATransferEndsItWithNoDevice)
{
    board_->Advance(1ms + kRenumerationTime);
    ASSERT_TRUE(board_->OnBus());
    const SimTime before = board_->Now();
    std::vector<std::uint8_t> data(4);

    EXPECT_EQ(board_->Control({kVendorIn, 0xB8, 0, 0, 4}, data).Status, TransferStatus::NoDevice);
    EXPECT_LT(board_->Now() - before, 1ms);
    board_->Advance(kRenumerationTime);
    ASSERT_TRUE(board_->OnBus());
    EXPECT_EQ(RamByte(*board_, kResets), 2);
}

TEST(Connection, AFirmwareThatDoesNotAnswerItsEnumerationStaysOffTheBusAndSaysWhy)
{
    const auto board = PoweredBoard();
    // USBCS = DISCON | RENUM, then RENUM alone, then nothing more.
    const std::vector<std::uint8_t> program{0x90, 0xE6, 0x80, 0x74, 0x0A, 0xF0, 0x74, 0x02, 0xF0, 0x80, 0xFE};
    ASSERT_EQ(LoadFirmware(*board, {{0x0000, program}}).Status, TransferStatus::Ok);

    board->Advance(kConnectToEnumeration + Board::kTransferTimeout + 1ms);

    EXPECT_FALSE(board->OnBus());
    EXPECT_NE(board->EnumerationFailure().find("standard request 6"), std::string::npos) << board->EnumerationFailure();
    EXPECT_EQ(board->Ids().ProductId, kTestIds.ProductId);
    std::vector<std::uint8_t> data(1);
    EXPECT_EQ(board->Control({kVendorIn, 0xA0, 0, 0, 1}, data).Status, TransferStatus::NoDevice);
}

TEST(ScratchRam, HoldsAPatternAtPowerUpThatDiffersPerPowerUpButNotPerRun)
{
    const auto first = PoweredBoard();
    const auto second = PoweredBoard();
    const auto scratch = Ram(*first, fx2::reg::SCRATCH_FIRST, 512);

    EXPECT_GT(std::count_if(scratch.begin(), scratch.end(), [](std::uint8_t b) { return b != 0; }), 400);
    EXPECT_EQ(Ram(*second, fx2::reg::SCRATCH_FIRST, 512), scratch);
    first->PowerDown();
    first->PowerUp();
    EXPECT_NE(Ram(*first, fx2::reg::SCRATCH_FIRST, 512), scratch);
}

TEST(Refusal, NamesTheRegisterThePcAndTheLastSixteenInstructions)
{
    const auto board = PoweredBoard();
    // 20 NOPs, then MOV DPTR,#0xE612 (EP2CFG); MOV A,#0xA2; MOVX @DPTR,A.
    std::vector<std::uint8_t> program(20, 0x00);
    program.insert(program.end(), {0x90, 0xE6, 0x12, 0x74, 0xA2, 0xF0, 0x80, 0xFE});

    try {
        // The release of the core, the last write of the load, runs the program.
        LoadFirmware(*board, {{0x0000, program}});
        board->Advance(1ms);
        FAIL() << "the endpoint 2 configuration register is not modelled";
    } catch (const Unmodelled& refusal) {
        const std::string text = refusal.what();
        EXPECT_NE(text.find("0xE612"), std::string::npos) << text;
        EXPECT_NE(text.find("PC 0x001A"), std::string::npos) << text;
        const std::string trace = text.substr(text.find("last instructions"));
        EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 16) << trace;
        EXPECT_NE(trace.find("0x0007  NOP"), std::string::npos) << "the oldest of the sixteen: " << trace;
        EXPECT_EQ(trace.find("0x0006  NOP"), std::string::npos) << trace;
        EXPECT_NE(trace.find("0x0014  MOV DPTR,#data16\n  0x0017  MOV A,#data\n  0x0019  MOVX @DPTR,A"),
                  std::string::npos)
            << trace;
        EXPECT_EQ(trace.substr(trace.size() - 12), "MOVX @DPTR,A") << "the refused instruction is the last";
    }
}

// With RENUM set, 0xA0 still raises SUDAV while the core serves it; SET_ADDRESS raises none. A
// firmware that stalls every SETUP it sees, as deployed firmware does with requests it does not
// know, leaves the core's transfers whole: reads, writes, and a reload while it runs.
TEST(CoreServedRequests, AFirmwareStallIsCountedAndTheCoresTransferCompletes)
{
    const auto board = PoweredBoard();
    // Takes endpoint 0 and clears the SETUP that released it, then stalls every SETUP it sees.
    const std::vector<std::uint8_t> program{0x90, 0xE6, 0x80, 0x74, 0x02, 0xF0, 0x90, 0xE6, 0x5D, 0x74,
                                            0x01, 0xF0, 0xE0, 0x30, 0xE0, 0xFC, 0xF0, 0x90, 0xE6, 0xA0,
                                            0x74, 0x81, 0xF0, 0x90, 0xE6, 0x5D, 0x80, 0xF0};
    ASSERT_EQ(LoadFirmware(*board, {{0x0000, program}}).Status, TransferStatus::Ok);
    board->Advance(1ms);
    ASSERT_TRUE(board->Chip().Renumerated());
    const unsigned stallsBefore = board->CoreTransferStalls();
    std::vector<std::uint8_t> data(1);

    EXPECT_EQ(board->Control({kStandardOut, kSetAddress, 5, 0, 0}, data).Status, TransferStatus::Ok);
    EXPECT_EQ(board->Chip().HostRead(fx2::reg::FNADDR), 5);
    EXPECT_EQ(board->CoreTransferStalls(), stallsBefore) << "SET_ADDRESS raised no SUDAV";

    const ControlResult read = board->Control({kVendorIn, 0xA0, fx2::reg::USBCS, 0, 1}, data);
    EXPECT_EQ(read.Status, TransferStatus::Ok);
    EXPECT_EQ(read.Transferred, 1u);
    EXPECT_EQ(data[0] & fx2::reg::USBCS_RENUM, fx2::reg::USBCS_RENUM);
    EXPECT_EQ(board->CoreTransferStalls(), stallsBefore + 1);

    std::vector<std::uint8_t> written{0x5A, 0xA5, 0x3C};
    EXPECT_EQ(board->Control({kVendorOut, 0xA0, fx2::reg::SCRATCH_FIRST, 0, 3}, written).Status, TransferStatus::Ok);
    EXPECT_EQ(Ram(*board, fx2::reg::SCRATCH_FIRST, 3), written) << "every byte moved, read back as hosts check";
    EXPECT_EQ(board->CoreTransferStalls(), stallsBefore + 3);

    std::vector<std::uint8_t> hold{1};
    EXPECT_EQ(board->Control({kVendorOut, 0xA0, fx2::reg::CPUCS, 0, 1}, hold).Status, TransferStatus::Ok);
    EXPECT_TRUE(board->Chip().CoreHeld()) << "a host reloads a running board without a replug";
}

TEST(Refusal, WhatTheCoreRefusesWhileServingTheHostCarriesTheTraceToo)
{
    const auto board = PoweredBoard();
    // Takes endpoint 0, clears SUDAV, waits for the next SETUP, then arms a 65-byte IN packet.
    const std::vector<std::uint8_t> program{0x90, 0xE6, 0x80, 0x74, 0x02, 0xF0, 0x90, 0xE6, 0x5D, 0x74, 0x01, 0xF0,
                                            0xE0, 0x30, 0xE0, 0xFC, 0x90, 0xE6, 0x8B, 0x74, 0x41, 0xF0, 0x80, 0xFE};
    ASSERT_EQ(LoadFirmware(*board, {{0x0000, program}}).Status, TransferStatus::Ok);
    std::vector<std::uint8_t> data(100);

    try {
        board->Control({kVendorIn, 0xB1, 0, 0, 100}, data);
        FAIL() << "a packet longer than EP0BUF is not modelled";
    } catch (const Unmodelled& refusal) {
        const std::string text = refusal.what();
        EXPECT_NE(text.find("more than 64 bytes"), std::string::npos) << text;
        EXPECT_NE(text.find("last instructions"), std::string::npos) << text;
        EXPECT_NE(text.find("0x0016  SJMP rel"), std::string::npos) << text;
    }
}

} // namespace
