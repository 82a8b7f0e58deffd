// SPDX-License-Identifier: MIT
// The helper firmware keeps the rules of the FX2 that the simulator enforces: the last byte of
// an I2C read is taken in the instruction after the STOP, the requests the USB core serves by
// itself are left to it while the firmware owns endpoint 0 (whether or not SET_ADDRESS raises
// SUDAV), and the USB registers a firmware before it left changed are set again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BoardIds.h"
#include "DeviceStatus.h"
#include "FirmwareLoad.h"
#include "Fx2Registers.h"
#include "HelperFirmware.h"
#include "HelperOnSim.h"
#include "SimDevices.h"
#include "fx2_boot.h"
#include "usb_ch9.h"

namespace {

using namespace helper_on_sim;

const std::vector<std::uint8_t> kHeader = sim::BootHeader(rack::kOldVendorId, board::kOldProductId);

class HelperChipRulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        rack_.RemoveAll();
        rack_.Plug(kDevice, HeldBoard(sim::k24C64, kHeader));
        ASSERT_TRUE(LoadAndStart(rack_));
    }
    void TearDown() override { rack_.RemoveAll(); }

    sim::Board& Board() { return rack_.Board(kDevice); }

    rack::BoardRack& rack_ = rack::TheRack();
};

// Its own 8-byte header read at start-up, then reads of one byte, a few, and whole packets.
TEST_F(HelperChipRulesTest, I2cReadsClockNoByteAfterTheirStop)
{
    for (const std::int32_t length : {1, 2, 8, 64, 130}) {
        const ReadResult read = EepromRead(0, length);
        ASSERT_EQ(read.Status, kStatusSuccess) << length;
        ASSERT_EQ(read.Bytes.size(), static_cast<std::size_t>(length));
        const auto compared = static_cast<std::ptrdiff_t>(std::min<std::size_t>(read.Bytes.size(), kHeader.size()));
        EXPECT_TRUE(std::equal(read.Bytes.begin(), read.Bytes.begin() + compared, kHeader.begin())) << length;
    }
    EXPECT_EQ(Board().Chip().I2c().StrayBytes(), 0u);
}

TEST_F(HelperChipRulesTest, RequestsTheCoreServesSucceedAndTheFirmwareLeavesThemAlone)
{
    const unsigned stallsBefore = Board().Chip().Endpoint0().StallWrites();
    ASSERT_EQ(Board().CoreTransferStalls(), 0u) << "the load and the start-up";

    const TimedTransfer controller =
        Control(Board(), {USB_DIR_IN | USB_TYPE_VENDOR, FX2_REQ_RAM, fx2::reg::USBCS, 0, 1});
    ASSERT_EQ(controller.Result.Status, sim::TransferStatus::Ok);
    EXPECT_EQ(controller.Data, std::vector<std::uint8_t>{fx2::reg::USBCS_RENUM | fx2::reg::USBCS_HSM});
    EXPECT_EQ(Control(Board(), {USB_TYPE_STANDARD, USB_REQ_SET_ADDRESS, 9, 0, 0}).Result.Status,
              sim::TransferStatus::Ok);
    EXPECT_EQ(Control(Board(), {USB_TYPE_VENDOR, FX2_REQ_RAM, fx2::reg::SCRATCH_FIRST, 0, 2}, {1, 2}).Result.Status,
              sim::TransferStatus::Ok);

    EXPECT_EQ(Board().Chip().Endpoint0().StallWrites(), stallsBefore);
    EXPECT_EQ(Board().CoreTransferStalls(), 0u);
    EXPECT_EQ(EepromRead(0, 8).Bytes, kHeader) << "the firmware serves on";
}

// SET_ADDRESS after a bus reset, with the chip raising SUDAV for it or not: the core answers
// it, and the helper leaves endpoint 0 alone as it does for 0xA0.
class HelperSetAddress : public testing::TestWithParam<bool> {};

TEST_P(HelperSetAddress, IsLeftToTheCoreWhicheverWayTheChipRaisesSudav)
{
    rack::BoardRack& rack = rack::TheRack();
    rack.RemoveAll();
    rack::BoardRecipe recipe = HeldBoard(sim::k24C64, kHeader);
    recipe.Settings.Chip.SetAddressRaisesSudav = GetParam();
    rack.Plug(kDevice, recipe);
    ASSERT_TRUE(LoadAndStart(rack));
    sim::Board& board = rack.Board(kDevice);

    EXPECT_EQ(Control(board, {USB_TYPE_STANDARD, USB_REQ_SET_ADDRESS, 9, 0, 0}).Result.Status, sim::TransferStatus::Ok);
    board.Advance(std::chrono::milliseconds(2));

    EXPECT_EQ(board.Chip().HostRead(fx2::reg::FNADDR), 9);
    EXPECT_EQ(board.CoreTransferStalls(), 0u);
    EXPECT_EQ(Control(board, DeviceStatusSetup()).Result.Status, sim::TransferStatus::Ok) << "the next request";
    EXPECT_EQ(EepromRead(0, 8).Bytes, kHeader);
    rack.RemoveAll();
}

INSTANTIATE_TEST_SUITE_P(BothReadings, HelperSetAddress, testing::Bool(),
                         [](const auto& info) { return info.param ? "RaisesSudav" : "RaisesNone"; });

// A CPU reset keeps the USB registers: a firmware that ran before the helper and cleared
// SUDPTRCTL.SDPAUTO leaves it cleared, and the helper's descriptors must still go out.
TEST_F(HelperChipRulesTest, DescriptorsGoOutAfterAFirmwareThatClearedTheAutomaticPointer)
{
    // MOV DPTR,#SUDPTRCTL; CLR A; MOVX @DPTR,A; SJMP $
    const std::vector<std::uint8_t> clearsSdpauto{0x90, 0xE6, 0xB5, 0xE4, 0xF0, 0x80, 0xFE};
    rack_.RemoveAll();
    rack_.Plug(kDevice, HeldBoard(sim::k24C64, kHeader));
    ASSERT_EQ(sim::LoadFirmware(Board(), {{0x0000, clearsSdpauto}}).Status, sim::TransferStatus::Ok);
    Board().Advance(std::chrono::milliseconds(1));
    ASSERT_EQ(Board().Chip().HostRead(fx2::reg::SUDPTRCTL) & fx2::reg::SUDPTRCTL_SDPAUTO, 0);
    ASSERT_TRUE(LoadAndStart(rack_));

    const TimedTransfer device = Control(Board(), GetDescriptorSetup(USB_DT_DEVICE, USB_DT_DEVICE_LENGTH));
    EXPECT_EQ(device.Result.Status, sim::TransferStatus::Ok);
    EXPECT_EQ(device.Data.size(), USB_DT_DEVICE_LENGTH);
    EXPECT_EQ(Board().Refusal(), "");
}

// A glitch on the bus ends a START with BERR: the helper starts again, gives the controller no
// STOP (which would wedge it), and the read succeeds.
TEST_F(HelperChipRulesTest, ATransientBusErrorOnAStartIsRetried)
{
    Board().Chip().I2c().FailNextStarts(2);
    EXPECT_EQ(EepromRead(0, 8).Bytes, kHeader);
    EXPECT_FALSE(Board().Chip().I2c().Wedged());
    EXPECT_EQ(EepromRead(3, 2).Bytes, std::vector<std::uint8_t>(kHeader.begin() + 3, kHeader.begin() + 5));
}

// A bus error that outlasts the retries fails the request; once it is over, the bus works.
TEST_F(HelperChipRulesTest, ABusErrorThatLastsFailsTheRequestAndTheBusRecovers)
{
    Board().Chip().I2c().FailNextStarts(1000);
    EXPECT_NE(EepromRead(0, 8).Status, kStatusSuccess);
    Board().Chip().I2c().FailNextStarts(0);
    EXPECT_FALSE(Board().Chip().I2c().Wedged()) << "no STOP was given after BERR";
    EXPECT_EQ(EepromRead(0, 8).Bytes, kHeader);
}

// A bus error as the final STOP goes out makes the last byte doubtful: the read fails.
TEST_F(HelperChipRulesTest, ABusErrorDuringTheFinalStopFailsTheRead)
{
    Board().Chip().I2c().FailNextStop();
    EXPECT_NE(EepromRead(0, 8).Status, kStatusSuccess);
    EXPECT_EQ(EepromRead(0, 8).Bytes, kHeader);
}

// Whatever wrote the EEPROM just before the helper started left it in its write cycle, in
// which it acknowledges nothing: the helper probes on until it answers.
TEST_F(HelperChipRulesTest, AnEepromInItsWriteCycleAtStartUpIsFound)
{
    const auto write = [&](std::uint16_t address, std::vector<std::uint8_t> bytes) {
        const sim::SetupPacket setup{USB_TYPE_VENDOR, FX2_REQ_RAM, address, 0,
                                     static_cast<std::uint16_t>(bytes.size())};
        ASSERT_EQ(Board().Control(setup, bytes).Status, sim::TransferStatus::Ok);
    };
    rack_.RemoveAll();
    rack_.Plug(kDevice, HeldBoard(sim::k24C64, kHeader));
    write(fx2::reg::CPUCS, {fx2::reg::CPUCS_8051RES});
    for (const sim::FirmwareChunk& chunk : rack::HelperFirmware())
        write(chunk.Address, chunk.Bytes);
    sim::Eeprom24& eeprom = *Board().Eeprom();
    const sim::SimTime now = Board().Now();
    ASSERT_TRUE(eeprom.Start(EEPROM_I2C_TWO_BYTE_ADDR << 1, now));
    for (const std::uint8_t byte : {0x00, 0x10, 0x77})
        eeprom.Write(byte, now);
    eeprom.Stop(now);
    ASSERT_TRUE(eeprom.Writing(now));
    write(fx2::reg::CPUCS, {0x00});
    Board().Advance(std::chrono::milliseconds(30));

    const TimedTransfer read = Control(Board(), EepromReadSetup(0x10, 1));
    EXPECT_EQ(read.Result.Status, sim::TransferStatus::Ok);
    EXPECT_EQ(read.Data, std::vector<std::uint8_t>{0x77});
}

// The host gives up a transfer the helper still serves (its timeout is its own choice) and
// sends the next SETUP. Endpoint 0 then belongs to the new transfer: finishing the old one, the
// helper must neither arm it with the old data nor end its status stage.
struct ReplacedTransfer {
    const char* Name;
    sim::SetupPacket Abandoned; // takes the helper longer than the host waits
    sim::SetupPacket Next;
    sim::TransferStatus Status;
    std::vector<std::uint8_t> Data; // what the next transfer reads
};

const ReplacedTransfer kReplaced[] = {
    // 64 bytes take the I2C bus about 6 ms; the old packet would answer GET_STATUS.
    {"ReadThenStatus", EepromReadSetup(0, 64), DeviceStatusSetup(), sim::TransferStatus::Ok, {0, 0}},
    // A write cycle takes up to 5 ms; a HSNAK cleared for the old one would accept setting 7.
    {"WriteThenRefusedSetting",
     EepromWriteSetup(8, 8),
     {USB_RECIP_INTERFACE, USB_REQ_SET_INTERFACE, 7, 0, 0},
     sim::TransferStatus::Stall,
     {}},
};

class HelperReplacedTransfer : public HelperChipRulesTest, public testing::WithParamInterface<ReplacedTransfer> {};

TEST_P(HelperReplacedTransfer, LeavesEndpointZeroToTheNewSetup)
{
    const ReplacedTransfer& replaced = GetParam();
    Board().SetTransferTimeout(std::chrono::milliseconds(1));
    const TimedTransfer abandoned =
        Control(Board(), replaced.Abandoned, std::vector<std::uint8_t>(replaced.Abandoned.wLength, 0x5A));
    ASSERT_EQ(abandoned.Result.Status, sim::TransferStatus::Timeout);
    Board().SetTransferTimeout(sim::Board::kTransferTimeout);

    const TimedTransfer next = Control(Board(), replaced.Next);
    EXPECT_EQ(next.Result.Status, replaced.Status);
    EXPECT_EQ(next.Data, replaced.Data);
    EXPECT_EQ(EepromRead(0, 8).Bytes, kHeader) << "and the helper serves on";
}

INSTANTIATE_TEST_SUITE_P(Abandoned, HelperReplacedTransfer, testing::ValuesIn(kReplaced),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
