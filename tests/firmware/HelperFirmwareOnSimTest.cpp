// SPDX-License-Identifier: MIT
// The helper firmware on the simulated FX2: loaded by LoadVendAx through the simulated device
// library, then driven over our EEPROM request as the product drives it, on both EEPROM kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <vector>

#include "BoardIds.h"
#include "BoardRack.h"
#include "DeviceStatus.h"
#include "HelperFirmwareLoader.h"
#include "HelperOnSim.h"
#include "QORVEL.h"
#include "SimDevices.h"

namespace {

using namespace helper_on_sim;

const std::vector<std::uint8_t> kOldHeader = sim::BootHeader(rack::kOldVendorId, board::kOldProductId);
const std::vector<std::uint8_t> kNewHeader = sim::BootHeader(board::kNewVendorId, board::kNewProductId);

std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t first)
{
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

struct EepromKind {
    sim::EepromPart Part;
};

std::ostream& operator<<(std::ostream& out, const EepromKind& kind)
{
    return out << kind.Part.Name;
}

class HelperFirmwareTest : public testing::TestWithParam<EepromKind> {
protected:
    void SetUp() override { rack_.RemoveAll(); }
    void TearDown() override
    {
        // Every load writes CPUCS with 0xA0 while the helper may run: it must leave them alone.
        if (rack_.Occupied(kDevice)) {
            EXPECT_EQ(rack_.Board(kDevice).CoreTransferStalls(), 0u);
        }
        rack_.RemoveAll();
    }

    void PlugAndLoad(std::vector<std::uint8_t> eeprom = kOldHeader)
    {
        rack_.Plug(kDevice, HeldBoard(GetParam().Part, std::move(eeprom)));
        ASSERT_EQ(LoadVendAx(kDevice), kStatusSuccess);
    }

    std::vector<std::uint8_t> Eeprom(std::size_t from, std::size_t count)
    {
        const auto all = rack_.Eeprom(kDevice);
        return {all.begin() + static_cast<std::ptrdiff_t>(from),
                all.begin() + static_cast<std::ptrdiff_t>(from + count)};
    }

    rack::BoardRack& rack_ = rack::TheRack();
};

TEST_P(HelperFirmwareTest, ReadsTheProductIdFieldAtAddressThree)
{
    PlugAndLoad();
    const ReadResult read = EepromRead(board::kEepromProductIdAddress, 2);
    EXPECT_EQ(read.Status, kStatusSuccess);
    EXPECT_EQ(read.Bytes, (std::vector<std::uint8_t>{0x07, 0x51}));
}

TEST_P(HelperFirmwareTest, AWriteIsReadBackAtOnceAcrossPagesAndPackets)
{
    PlugAndLoad();
    // Starts inside an 8-byte page and spans many pages and several 64-byte EP0 packets: three
    // where the two-byte kind allows, two inside the 128 bytes the one-byte kind allows.
    const int count = GetParam().Part.AddressBytes == 1 ? 100 : 150;
    const auto bytes = Pattern(static_cast<std::size_t>(count), 0x21);
    ASSERT_EQ(EepromWrite(13, bytes), kStatusSuccess);
    const ReadResult read = EepromRead(13, count);
    EXPECT_EQ(read.Status, kStatusSuccess);
    EXPECT_EQ(read.Bytes, bytes);
    EXPECT_EQ(Eeprom(13, bytes.size()), bytes);
    EXPECT_EQ(Eeprom(BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH), kOldHeader) << "bytes outside the write moved";
}

TEST_P(HelperFirmwareTest, BackToBackHeaderWritesAndReadsSeeEachOther)
{
    PlugAndLoad();
    for (const auto& header : {kNewHeader, kOldHeader, kNewHeader}) {
        ASSERT_EQ(EepromWrite(BOOT_HEADER_ADDR, header), kStatusSuccess);
        const ReadResult read = EepromRead(BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH);
        ASSERT_EQ(read.Status, kStatusSuccess);
        EXPECT_EQ(read.Bytes, header);
    }
}

TEST_P(HelperFirmwareTest, ASingleByteWriteAtAddressZeroLandsAlone)
{
    PlugAndLoad();
    ASSERT_EQ(EepromWrite(0, {0x00}), kStatusSuccess);
    auto expected = kOldHeader;
    expected[0] = 0x00;
    EXPECT_EQ(Eeprom(BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH), expected);
}

struct OddRequest {
    const char* Name;
    std::uint32_t Request;
    std::uint32_t Value;
    std::uint32_t Index;
    std::int32_t Length;
};

// Each refused with a STALL, after which the firmware answers the next request normally.
const OddRequest kOddRequests[] = {
    {"UnknownRequest", 0xA7, 0, 0, 4},
    {"IndexNotZero", HELPER_REQ_EEPROM, 0, 1, 4},
    {"PastTheEndOfAnyPart", HELPER_REQ_EEPROM, 0xFFF0, 0, 0x20},
};

TEST_P(HelperFirmwareTest, OddRequestsStallAndTheBoardKeepsAnswering)
{
    PlugAndLoad();
    for (const OddRequest& odd : kOddRequests) {
        SCOPED_TRACE(odd.Name);
        EXPECT_EQ(VendorRead(odd.Request, odd.Value, odd.Index, odd.Length).Status, kStatusPipe);
        const ReadResult next = EepromRead(board::kEepromProductIdAddress, 2);
        EXPECT_EQ(next.Status, kStatusSuccess);
        EXPECT_EQ(next.Bytes, (std::vector<std::uint8_t>{0x07, 0x51}));
    }
}

TEST_P(HelperFirmwareTest, AnEepromThatStopsAnsweringStallsEveryRequestWithoutHanging)
{
    PlugAndLoad();
    rack_.SilenceEeprom(kDevice);
    EXPECT_EQ(EepromRead(BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH).Status, kStatusPipe);
    EXPECT_EQ(EepromWrite(BOOT_HEADER_ADDR, kNewHeader), kStatusPipe);
    EXPECT_EQ(EepromRead(board::kEepromProductIdAddress, 2).Status, kStatusPipe);
}

TEST_P(HelperFirmwareTest, TheDeviceDescriptorKeepsTheIdentityTheBoardCameUpWith)
{
    PlugAndLoad(sim::BootHeader(rack::kOldVendorId, board::kOldProductId, 0x0A0B));
    std::vector<std::uint8_t> descriptor(USB_DT_DEVICE_LENGTH);
    const sim::ControlResult result =
        rack_.Board(kDevice).Control(GetDescriptorSetup(USB_DT_DEVICE, USB_DT_DEVICE_LENGTH), descriptor);
    ASSERT_EQ(result.Status, sim::TransferStatus::Ok);
    ASSERT_EQ(result.Transferred, descriptor.size());
    EXPECT_EQ(descriptor[7], 64) << "bMaxPacketSize0";
    EXPECT_EQ(std::vector<std::uint8_t>(descriptor.begin() + 8, descriptor.begin() + 14),
              (std::vector<std::uint8_t>{0x47, 0x05, 0x07, 0x51, 0x0B, 0x0A}));
}

TEST_P(HelperFirmwareTest, WithoutAValidHeaderTheDescriptorNamesTheBareController)
{
    PlugAndLoad(std::vector<std::uint8_t>(BOOT_HEADER_LENGTH, 0xFF));
    std::vector<std::uint8_t> descriptor(USB_DT_DEVICE_LENGTH);
    ASSERT_EQ(rack_.Board(kDevice).Control(GetDescriptorSetup(USB_DT_DEVICE, USB_DT_DEVICE_LENGTH), descriptor).Status,
              sim::TransferStatus::Ok);
    EXPECT_EQ(std::vector<std::uint8_t>(descriptor.begin() + 8, descriptor.begin() + 12),
              (std::vector<std::uint8_t>{0xB4, 0x04, 0x13, 0x86}));
}

// The first eight bytes at the start of every write cycle (the array already holds the
// cycle's bytes then). Between two starts the only states are those of one cycle, so a
// valid header with mixed IDs would show up in some snapshot.
std::vector<std::vector<std::uint8_t>> HeaderAtEachWriteCycle(rack::BoardRack& rack)
{
    std::vector<std::vector<std::uint8_t>> snapshots;
    sim::Eeprom24& part = *rack.Board(kDevice).Eeprom();
    part.SetWriteCycleListener([&](sim::SimTime) {
        snapshots.emplace_back(part.Contents().begin(), part.Contents().begin() + BOOT_HEADER_LENGTH);
    });
    EXPECT_EQ(EepromWrite(BOOT_HEADER_ADDR, kNewHeader), kStatusSuccess);
    part.SetWriteCycleListener({});
    return snapshots;
}

TEST_P(HelperFirmwareTest, AHeaderWriteClearsTheBootByteFirstAndWritesItLast)
{
    PlugAndLoad(kOldHeader);
    const auto snapshots = HeaderAtEachWriteCycle(rack_);

    ASSERT_GE(snapshots.size(), 3u);
    auto cleared = kOldHeader;
    cleared[BOOT_MARKER_OFFSET] = BOOT_MARKER_BLANK;
    EXPECT_EQ(snapshots.front(), cleared);
    EXPECT_EQ(snapshots.back(), kNewHeader);
    for (std::size_t i = 1; i + 1 < snapshots.size(); ++i)
        EXPECT_EQ(snapshots[i][BOOT_MARKER_OFFSET], BOOT_MARKER_BLANK) << "cycle " << i;
}

TEST_P(HelperFirmwareTest, PowerLostDuringTheFirstWriteCycleLeavesOldOrBareIdentity)
{
    for (const auto into : {std::chrono::microseconds(100), std::chrono::microseconds(4900)}) {
        PlugAndLoad();
        rack_.LosePowerDuringNextEepromWrite(kDevice, into);
        EXPECT_NE(EepromWrite(BOOT_HEADER_ADDR, kNewHeader), kStatusSuccess);
        rack_.Replug(kDevice);
        const sim::UsbIds ids = rack_.Board(kDevice).Ids();
        const bool old = ids.VendorId == rack::kOldVendorId && ids.ProductId == board::kOldProductId;
        const bool bare = ids.VendorId == FX2_DEFAULT_VENDOR_ID && ids.ProductId == FX2_DEFAULT_PRODUCT_ID;
        EXPECT_TRUE(old || bare) << std::hex << ids.VendorId << ':' << ids.ProductId;
    }
}

TEST_P(HelperFirmwareTest, ABusLeftAt400kHzByTheBootRomIsSetBackTo100kHz)
{
    // What the boot ROM leaves when the boot header's configuration byte asks for 400 kHz:
    // acknowledge polling would then end before a write cycle does.
    rack_.Plug(kDevice, HeldBoard(GetParam().Part, kOldHeader));
    rack_.Board(kDevice).Chip().I2c().WriteI2ctl(fx2::reg::I2CTL_400KHZ);
    ASSERT_EQ(LoadVendAx(kDevice), kStatusSuccess);
    ASSERT_EQ(EepromWrite(BOOT_HEADER_ADDR, kNewHeader), kStatusSuccess);
    EXPECT_EQ(rack_.Board(kDevice).Chip().I2c().ReadI2ctl(), 0x00);
    EXPECT_EQ(Eeprom(BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH), kNewHeader);
}

INSTANTIATE_TEST_SUITE_P(BothEepromKinds, HelperFirmwareTest,
                         testing::Values(EepromKind{sim::k24C02}, EepromKind{sim::k24C64}),
                         [](const testing::TestParamInfo<EepromKind>& info) {
                             return std::string(info.param.Part.Name);
                         });

TEST(HelperFirmwareWithoutEeprom, StallsEepromRequestsAndKeepsAnswering)
{
    rack::BoardRack& rack = rack::TheRack();
    rack.RemoveAll();
    rack::BoardRecipe recipe = HeldBoard(sim::k24C02, {});
    recipe.Settings.Eeprom.reset();
    rack.Plug(kDevice, recipe);
    ASSERT_EQ(LoadVendAx(kDevice), kStatusSuccess);

    EXPECT_EQ(EepromRead(board::kEepromProductIdAddress, 2).Status, kStatusPipe);
    EXPECT_EQ(EepromWrite(BOOT_HEADER_ADDR, kNewHeader), kStatusPipe);
    EXPECT_EQ(EepromRead(BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH).Status, kStatusPipe);
    rack.RemoveAll();
}

} // namespace
