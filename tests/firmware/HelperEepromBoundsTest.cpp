// SPDX-License-Identifier: MIT
// The limits of the helper firmware's EEPROM request: the address ranges it refuses because
// they could reach an alias of address 0 (or wrap) on the smallest part of each addressing
// kind, zero-length requests, and how long a dead or stuck I2C bus can keep endpoint 0 from
// answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <vector>

#include "BoardIds.h"
#include "DeviceStatus.h"
#include "HelperFirmwareLoader.h"
#include "HelperOnSim.h"
#include "SimDevices.h"

namespace sim {
void PrintTo(const EepromPart& part, std::ostream* out)
{
    *out << part.Name;
}
} // namespace sim

namespace {

using namespace helper_on_sim;
using Bytes = std::vector<std::uint8_t>;

// The smallest parts of each kind a board may carry; larger parts of a kind only widen what
// a request could reach, so the firmware is bounded by these.
constexpr sim::EepromPart k24C01{"24C01", 128, 8, 1, EEPROM_I2C_ONE_BYTE_ADDR};
constexpr sim::EepromPart k24C32{"24C32", 4096, 32, 2, EEPROM_I2C_TWO_BYTE_ADDR};

const Bytes kOldHeader = sim::BootHeader(rack::kOldVendorId, board::kOldProductId);

struct Range {
    std::uint16_t Address;
    std::uint16_t Length;
    bool AllowedOneByteKind;
    bool AllowedTwoByteKind;
};

std::ostream& operator<<(std::ostream& out, const Range& range)
{
    return out << range.Address << '+' << range.Length;
}

const Range kRanges[] = {
    {0, 8, true, true},           {120, 8, true, true},
    {121, 8, false, true}, // one byte past a 24C01, whose address 128 is address 0
    {127, 1, true, true},         {128, 1, false, true},
    {0x100, 1, false, true}, // one address byte: 0x100 is sent as 0x00
    {250, 10, false, true},       {4088, 8, false, true},
    {4089, 8, false, false},                                 // one byte past a 24C32, whose address 4096 is address 0
    {0x1000, 1, false, false},    {0x2000, 1, false, false}, // address 0 of a 24C64
    {0xFFF0, 0x20, false, false},
};

struct PartAndRange {
    sim::EepromPart Part;
    ::Range Range;
    bool Allowed() const { return Part.AddressBytes == 1 ? Range.AllowedOneByteKind : Range.AllowedTwoByteKind; }
};

std::ostream& operator<<(std::ostream& out, const PartAndRange& item)
{
    return out << item.Part.Name << ' ' << item.Range;
}

std::vector<PartAndRange> EveryPartAndRange()
{
    std::vector<PartAndRange> all;
    for (const sim::EepromPart& part : {k24C01, sim::k24C02, k24C32, sim::k24C64})
        for (const Range& range : kRanges)
            all.push_back({part, range});
    return all;
}

class HelperRangeTest : public testing::TestWithParam<PartAndRange> {
protected:
    void SetUp() override
    {
        rack_.RemoveAll();
        rack_.Plug(kDevice, HeldBoard(GetParam().Part, kOldHeader));
        ASSERT_TRUE(LoadAndStart(rack_));
    }
    void TearDown() override { rack_.RemoveAll(); }

    rack::BoardRack& rack_ = rack::TheRack();
};

TEST_P(HelperRangeTest, ReadsAndWritesOnlyWhereNoAliasOfAddressZeroIsReached)
{
    const PartAndRange& item = GetParam();
    const std::uint32_t expected = item.Allowed() ? kStatusSuccess : kStatusPipe;
    EXPECT_EQ(EepromRead(item.Range.Address, item.Range.Length).Status, expected);

    const Bytes zeros(item.Range.Length, 0x00);
    EXPECT_EQ(EepromWrite(item.Range.Address, zeros), expected);
    const Bytes header = rack_.Eeprom(kDevice);
    if (item.Range.Address != 0) {
        EXPECT_EQ(Bytes(header.begin(), header.begin() + 8), kOldHeader) << "the header moved";
    }
}

INSTANTIATE_TEST_SUITE_P(SmallestAndCommonParts, HelperRangeTest, testing::ValuesIn(EveryPartAndRange()),
                         [](const testing::TestParamInfo<PartAndRange>& info) {
                             return std::string(info.param.Part.Name) + "_" + std::to_string(info.param.Range.Address) +
                                    "_" + std::to_string(info.param.Range.Length);
                         });

class HelperEepromTest : public testing::TestWithParam<sim::EepromPart> {
protected:
    void SetUp() override
    {
        rack_.RemoveAll();
        rack_.Plug(kDevice, HeldBoard(GetParam(), kOldHeader));
    }
    void TearDown() override { rack_.RemoveAll(); }

    sim::Board& Board() { return rack_.Board(kDevice); }

    rack::BoardRack& rack_ = rack::TheRack();
};

// Counts the STARTs on the bus on the way to the part.
class StartCounter final : public sim::I2cTarget {
public:
    explicit StartCounter(sim::I2cTarget& part) : part_(part) {}
    bool Start(std::uint8_t addressByte, sim::SimTime now) override
    {
        ++Starts;
        return part_.Start(addressByte, now);
    }
    bool Write(std::uint8_t byte, sim::SimTime now) override { return part_.Write(byte, now); }
    std::uint8_t Read(bool masterAcks, sim::SimTime now) override { return part_.Read(masterAcks, now); }
    void Stop(sim::SimTime now) override { part_.Stop(now); }

    unsigned Starts = 0;

private:
    sim::I2cTarget& part_;
};

TEST_P(HelperEepromTest, ZeroLengthRequestsTouchNeitherTheBusNorTheHeader)
{
    ASSERT_TRUE(LoadAndStart(rack_));
    StartCounter counter(*Board().Eeprom());
    Board().Chip().I2c().Attach(&counter);
    for (const auto& setup :
         {EepromWriteSetup(0, 0), EepromWriteSetup(5, 0), EepromReadSetup(0, 0), EepromReadSetup(5, 0)})
        EXPECT_EQ(Control(Board(), setup).Result.Status, sim::TransferStatus::Ok);
    EXPECT_EQ(counter.Starts, 0u);
    Board().Chip().I2c().Attach(Board().Eeprom());
    EXPECT_EQ(EepromRead(0, 8).Bytes, kOldHeader);
}

// A fault put on the bus of a board, before or after the firmware starts, and taken away.
struct BusFault {
    const char* Name;
    void (*Apply)(sim::Board&);
    void (*Clear)(sim::Board&);
};

std::ostream& operator<<(std::ostream& out, const BusFault& fault)
{
    return out << fault.Name;
}

const BusFault kFaults[] = {
    {"EepromSilent", [](sim::Board& board) { board.Eeprom()->SetResponding(false); },
     [](sim::Board& board) { board.Eeprom()->SetResponding(true); }},
    {"SdaHeldLow", [](sim::Board& board) { board.Chip().I2c().SetBusHeld(true); },
     [](sim::Board& board) { board.Chip().I2c().SetBusHeld(false); }},
};

// Endpoint 0 is never left without an answer for longer than this; the host's own timeout
// is far longer, so a board with a broken bus is told apart from one that is gone.
constexpr double kLongestSilenceMs = 50;

class HelperBusFaultTest : public testing::TestWithParam<std::tuple<sim::EepromPart, BusFault>> {
protected:
    void SetUp() override
    {
        rack_.RemoveAll();
        rack_.Plug(kDevice, HeldBoard(std::get<0>(GetParam()), kOldHeader));
    }
    void TearDown() override { rack_.RemoveAll(); }

    sim::Board& Board() { return rack_.Board(kDevice); }
    void ApplyFault() { std::get<1>(GetParam()).Apply(Board()); }
    void Report(const char* when, double ms)
    {
        std::printf("longest unresponsive stretch, %s %s %s: %.3f ms\n", std::get<1>(GetParam()).Name, when,
                    std::string(std::get<0>(GetParam()).Name).c_str(), ms);
    }

    // Every EEPROM request the product makes, and a long write, each stalled in time.
    double LongestStalledRequestMs()
    {
        const sim::SetupPacket requests[] = {EepromReadSetup(BOOT_HEADER_ADDR + BOOT_PID_OFFSET, 2),
                                             EepromReadSetup(BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH),
                                             EepromWriteSetup(BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH),
                                             EepromWriteSetup(8, 64)};
        double longest = 0;
        for (const sim::SetupPacket& setup : requests) {
            const TimedTransfer done = Control(Board(), setup, Bytes(setup.wLength, 0x5A));
            EXPECT_EQ(done.Result.Status, sim::TransferStatus::Stall) << int(setup.bmRequestType);
            longest = std::max(longest, done.Milliseconds);
        }
        return longest;
    }

    rack::BoardRack& rack_ = rack::TheRack();
};

TEST_P(HelperBusFaultTest, FromStartUpTheFirmwareAnswersPromptly)
{
    ApplyFault();
    rack_.SetHostGap(sim::SimDuration{0});
    ASSERT_EQ(LoadVendAx(kDevice), kStatusSuccess);
    rack_.SetHostGap(rack::BoardRack::kDefaultHostGap);
    // Just long enough for the firmware to take endpoint 0 over: the answer then waits for the
    // rest of its start-up on the broken bus.
    Board().Advance(std::chrono::microseconds(50));
    const TimedTransfer first = Control(Board(), GetDescriptorSetup(USB_DT_DEVICE, USB_DT_DEVICE_LENGTH));
    EXPECT_EQ(first.Result.Status, sim::TransferStatus::Ok);
    const double longest = std::max(first.Milliseconds, LongestStalledRequestMs());
    Report("from start-up", longest);
    EXPECT_LE(longest, kLongestSilenceMs);
}

TEST_P(HelperBusFaultTest, ArisingWhileRunningEveryRequestStallsPromptly)
{
    ASSERT_TRUE(LoadAndStart(rack_));
    ApplyFault();
    EXPECT_LE(LongestStalledRequestMs(), kLongestSilenceMs);
    EXPECT_EQ(Control(Board(), DeviceStatusSetup()).Result.Status, sim::TransferStatus::Ok);
}

// Nothing of the failed transfers is carried into the next one (a STOP still pending, LASTRD
// left set): an 8-byte read before the fault and a 2-byte read after it give the stored bytes.
TEST_P(HelperBusFaultTest, OnceClearedReadsGiveTheStoredBytesAgain)
{
    ASSERT_TRUE(LoadAndStart(rack_));
    EXPECT_EQ(EepromRead(0, 8).Bytes, kOldHeader);
    ApplyFault();
    EXPECT_NE(EepromRead(3, 2).Status, kStatusSuccess);
    std::get<1>(GetParam()).Clear(Board());
    const ReadResult read = EepromRead(3, 2);
    EXPECT_EQ(read.Status, kStatusSuccess);
    EXPECT_EQ(read.Bytes, Bytes(kOldHeader.begin() + 3, kOldHeader.begin() + 5));
}

TEST_P(HelperBusFaultTest, ArisingInAWriteCycleStallsTheWritePromptly)
{
    ASSERT_TRUE(LoadAndStart(rack_));
    bool applied = false;
    Board().Eeprom()->SetWriteCycleListener([&](sim::SimTime) {
        if (!std::exchange(applied, true))
            ApplyFault();
    });
    const TimedTransfer done = Control(Board(), EepromWriteSetup(BOOT_HEADER_ADDR, BOOT_HEADER_LENGTH),
                                       sim::BootHeader(board::kNewVendorId, board::kNewProductId));
    EXPECT_TRUE(applied);
    EXPECT_EQ(done.Result.Status, sim::TransferStatus::Stall);
    Report("in a write cycle", done.Milliseconds);
    EXPECT_LE(done.Milliseconds, kLongestSilenceMs);
}

INSTANTIATE_TEST_SUITE_P(BothKindsBothFaults, HelperBusFaultTest,
                         testing::Combine(testing::Values(sim::k24C02, sim::k24C64), testing::ValuesIn(kFaults)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

INSTANTIATE_TEST_SUITE_P(BothKinds, HelperEepromTest, testing::Values(sim::k24C02, sim::k24C64),
                         [](const testing::TestParamInfo<sim::EepromPart>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
