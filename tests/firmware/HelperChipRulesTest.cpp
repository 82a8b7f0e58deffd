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

const std::vector<std::uint8_t> kHeader = sim::bootHeader(rack::kOldVendorId, board::kOldProductId);

class HelperChipRulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        rack.removeAll();
        rack.plug(kDevice, HeldBoard(sim::k24C64, kHeader));
        ASSERT_TRUE(LoadAndStart(rack));
    }
    void TearDown() override { rack.removeAll(); }

    sim::Board& board() { return rack.board(kDevice); }

    rack::BoardRack& rack = rack::theRack();
};

// Its own 8-byte header read at start-up, then reads of one byte, a few, and whole packets.
TEST_F(HelperChipRulesTest, I2cReadsClockNoByteAfterTheirStop)
{
    for (const std::int32_t length : {1, 2, 8, 64, 130}) {
        const ReadResult read = EepromRead(0, length);
        ASSERT_EQ(read.status, kStatusSuccess) << length;
        ASSERT_EQ(read.bytes.size(), static_cast<std::size_t>(length));
        const auto compared = static_cast<std::ptrdiff_t>(std::min<std::size_t>(read.bytes.size(), kHeader.size()));
        EXPECT_TRUE(std::equal(read.bytes.begin(), read.bytes.begin() + compared, kHeader.begin())) << length;
    }
    EXPECT_EQ(board().chip().i2c().strayBytes(), 0u);
}

TEST_F(HelperChipRulesTest, RequestsTheCoreServesSucceedAndTheFirmwareLeavesThemAlone)
{
    const unsigned stallsBefore = board().chip().endpoint0().stallWrites();
    ASSERT_EQ(board().coreTransferStalls(), 0u) << "the load and the start-up";

    const TimedTransfer controller =
        Control(board(), {USB_DIR_IN | USB_TYPE_VENDOR, FX2_REQ_RAM, fx2::reg::USBCS, 0, 1});
    ASSERT_EQ(controller.result.status, sim::TransferStatus::Ok);
    EXPECT_EQ(controller.data, std::vector<std::uint8_t>{fx2::reg::USBCS_RENUM | fx2::reg::USBCS_HSM});
    EXPECT_EQ(Control(board(), {USB_TYPE_STANDARD, USB_REQ_SET_ADDRESS, 9, 0, 0}).result.status,
              sim::TransferStatus::Ok);
    EXPECT_EQ(Control(board(), {USB_TYPE_VENDOR, FX2_REQ_RAM, fx2::reg::SCRATCH_FIRST, 0, 2}, {1, 2}).result.status,
              sim::TransferStatus::Ok);

    EXPECT_EQ(board().chip().endpoint0().stallWrites(), stallsBefore);
    EXPECT_EQ(board().coreTransferStalls(), 0u);
    EXPECT_EQ(EepromRead(0, 8).bytes, kHeader) << "the firmware serves on";
}

// SET_ADDRESS after a bus reset, with the chip raising SUDAV for it or not: the core answers
// it, and the helper leaves endpoint 0 alone as it does for 0xA0.
class HelperSetAddress : public testing::TestWithParam<bool> {};

TEST_P(HelperSetAddress, IsLeftToTheCoreWhicheverWayTheChipRaisesSudav)
{
    rack::BoardRack& rack = rack::theRack();
    rack.removeAll();
    rack::BoardRecipe recipe = HeldBoard(sim::k24C64, kHeader);
    recipe.settings.chip.setAddressRaisesSudav = GetParam();
    rack.plug(kDevice, recipe);
    ASSERT_TRUE(LoadAndStart(rack));
    sim::Board& board = rack.board(kDevice);

    EXPECT_EQ(Control(board, {USB_TYPE_STANDARD, USB_REQ_SET_ADDRESS, 9, 0, 0}).result.status, sim::TransferStatus::Ok);
    board.advance(std::chrono::milliseconds(2));

    EXPECT_EQ(board.chip().hostRead(fx2::reg::FNADDR), 9);
    EXPECT_EQ(board.coreTransferStalls(), 0u);
    EXPECT_EQ(Control(board, DeviceStatusSetup()).result.status, sim::TransferStatus::Ok) << "the next request";
    EXPECT_EQ(EepromRead(0, 8).bytes, kHeader);
    rack.removeAll();
}

INSTANTIATE_TEST_SUITE_P(BothReadings, HelperSetAddress, testing::Bool(),
                         [](const auto& info) { return info.param ? "RaisesSudav" : "RaisesNone"; });

// A CPU reset keeps the USB registers: a firmware that ran before the helper and cleared
// SUDPTRCTL.SDPAUTO leaves it cleared, and the helper's descriptors must still go out.
TEST_F(HelperChipRulesTest, DescriptorsGoOutAfterAFirmwareThatClearedTheAutomaticPointer)
{
    // MOV DPTR,#SUDPTRCTL; CLR A; MOVX @DPTR,A; SJMP $
    const std::vector<std::uint8_t> clearsSdpauto{0x90, 0xE6, 0xB5, 0xE4, 0xF0, 0x80, 0xFE};
    rack.removeAll();
    rack.plug(kDevice, HeldBoard(sim::k24C64, kHeader));
    ASSERT_EQ(sim::loadFirmware(board(), {{0x0000, clearsSdpauto}}).status, sim::TransferStatus::Ok);
    board().advance(std::chrono::milliseconds(1));
    ASSERT_EQ(board().chip().hostRead(fx2::reg::SUDPTRCTL) & fx2::reg::SUDPTRCTL_SDPAUTO, 0);
    ASSERT_TRUE(LoadAndStart(rack));

    const TimedTransfer device = Control(board(), GetDescriptorSetup(USB_DT_DEVICE, USB_DT_DEVICE_LENGTH));
    EXPECT_EQ(device.result.status, sim::TransferStatus::Ok);
    EXPECT_EQ(device.data.size(), USB_DT_DEVICE_LENGTH);
    EXPECT_EQ(board().refusal(), "");
}

// A glitch on the bus ends a START with BERR: the helper starts again, gives the controller no
// STOP (which would wedge it), and the read succeeds.
TEST_F(HelperChipRulesTest, ATransientBusErrorOnAStartIsRetried)
{
    board().chip().i2c().failNextStarts(2);
    EXPECT_EQ(EepromRead(0, 8).bytes, kHeader);
    EXPECT_FALSE(board().chip().i2c().wedged());
    EXPECT_EQ(EepromRead(3, 2).bytes, std::vector<std::uint8_t>(kHeader.begin() + 3, kHeader.begin() + 5));
}

// A bus error that outlasts the retries fails the request; once it is over, the bus works.
TEST_F(HelperChipRulesTest, ABusErrorThatLastsFailsTheRequestAndTheBusRecovers)
{
    board().chip().i2c().failNextStarts(1000);
    EXPECT_NE(EepromRead(0, 8).status, kStatusSuccess);
    board().chip().i2c().failNextStarts(0);
    EXPECT_FALSE(board().chip().i2c().wedged()) << "no STOP was given after BERR";
    EXPECT_EQ(EepromRead(0, 8).bytes, kHeader);
}

// A bus error as the final STOP goes out makes the last byte doubtful: the read fails.
TEST_F(HelperChipRulesTest, ABusErrorDuringTheFinalStopFailsTheRead)
{
    board().chip().i2c().failNextStop();
    EXPECT_NE(EepromRead(0, 8).status, kStatusSuccess);
    EXPECT_EQ(EepromRead(0, 8).bytes, kHeader);
}

// Whatever wrote the EEPROM just before the helper started left it in its write cycle, in
// which it acknowledges nothing: the helper probes on until it answers.
TEST_F(HelperChipRulesTest, AnEepromInItsWriteCycleAtStartUpIsFound)
{
    const auto write = [&](std::uint16_t address, std::vector<std::uint8_t> bytes) {
        const sim::SetupPacket setup{USB_TYPE_VENDOR, FX2_REQ_RAM, address, 0,
                                     static_cast<std::uint16_t>(bytes.size())};
        ASSERT_EQ(board().control(setup, bytes).status, sim::TransferStatus::Ok);
    };
    rack.removeAll();
    rack.plug(kDevice, HeldBoard(sim::k24C64, kHeader));
    write(fx2::reg::CPUCS, {fx2::reg::CPUCS_8051RES});
    for (const sim::FirmwareChunk& chunk : rack::HelperFirmware())
        write(chunk.address, chunk.bytes);
    sim::Eeprom24& eeprom = *board().eeprom();
    const sim::SimTime now = board().now();
    ASSERT_TRUE(eeprom.start(EEPROM_I2C_TWO_BYTE_ADDR << 1, now));
    for (const std::uint8_t byte : {0x00, 0x10, 0x77})
        eeprom.write(byte, now);
    eeprom.stop(now);
    ASSERT_TRUE(eeprom.writing(now));
    write(fx2::reg::CPUCS, {0x00});
    board().advance(std::chrono::milliseconds(30));

    const TimedTransfer read = Control(board(), EepromReadSetup(0x10, 1));
    EXPECT_EQ(read.result.status, sim::TransferStatus::Ok);
    EXPECT_EQ(read.data, std::vector<std::uint8_t>{0x77});
}

// The host gives up a transfer the helper still serves (its timeout is its own choice) and
// sends the next SETUP. Endpoint 0 then belongs to the new transfer: finishing the old one, the
// helper must neither arm it with the old data nor end its status stage.
struct ReplacedTransfer {
    const char* name;
    sim::SetupPacket abandoned; // takes the helper longer than the host waits
    sim::SetupPacket next;
    sim::TransferStatus status;
    std::vector<std::uint8_t> data; // what the next transfer reads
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
    board().setTransferTimeout(std::chrono::milliseconds(1));
    const TimedTransfer abandoned =
        Control(board(), replaced.abandoned, std::vector<std::uint8_t>(replaced.abandoned.wLength, 0x5A));
    ASSERT_EQ(abandoned.result.status, sim::TransferStatus::Timeout);
    board().setTransferTimeout(sim::Board::kTransferTimeout);

    const TimedTransfer next = Control(board(), replaced.next);
    EXPECT_EQ(next.result.status, replaced.status);
    EXPECT_EQ(next.data, replaced.data);
    EXPECT_EQ(EepromRead(0, 8).bytes, kHeader) << "and the helper serves on";
}

INSTANTIATE_TEST_SUITE_P(Abandoned, HelperReplacedTransfer, testing::ValuesIn(kReplaced),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
