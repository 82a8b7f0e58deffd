// SPDX-License-Identifier: MIT
// The helper firmware keeps the rules of the FX2 that the simulator enforces: the last byte of
// an I2C read is taken in the instruction after the STOP, and the requests the USB core serves
// by itself are left to it while the firmware owns endpoint 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BoardIds.h"
#include "DeviceStatus.h"
#include "Fx2Registers.h"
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

} // namespace
