// SPDX-License-Identifier: MIT
// A board whose endpoint 0 has stopped answering, reached through libusb and usbfs: the scan
// looks at it once, finds it corrupted, and then leaves it quiet instead of waiting for it in
// every cycle; an update, which starts with a write, still talks to it, and so does the next
// look after that update or after the board re-enumerates.
#include "UsbfsTest.h"

#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "QORVEL.h"
#include "ScanBoards.h"

#include <string>

namespace usbfs {
namespace {

constexpr unsigned kSilentPort = 3;
constexpr std::uint32_t kSilentBit = 1u << 1; // ports 2, 3 and 4 take indices 0, 1 and 2

class SilentBoard : public UsbfsTest {
protected:
    void SetUp() override
    {
        UsbfsTest::SetUp();
        for (unsigned port = 2; port <= 4; ++port)
            bus_.Plug(port, rack::presets::OldStyle());
        bus_.Board(kSilentPort).StopAnswering();
    }

    unsigned ReachedSilentBoard() { return bus_.Board(kSilentPort).Transfers(); }
};

TEST_F(SilentBoard, ScanFindsItCorruptedOnceAndThenStopsWaitingForIt)
{
    const BoardMasks first = ScanBoards();
    EXPECT_EQ(first.OldMask, 0b101u);
    EXPECT_EQ(first.CorruptMask, kSilentBit);
    EXPECT_EQ(ReachedSilentBoard(), 1u);
    const unsigned reachedGoodBoard = bus_.Board(2).Transfers();

    for (int cycle = 0; cycle < 3; ++cycle) {
        const BoardMasks later = ScanBoards();
        EXPECT_EQ(later.OldMask, 0b101u);
        EXPECT_EQ(later.CorruptMask, kSilentBit);
    }
    EXPECT_EQ(ReachedSilentBoard(), 1u);
    // The boards that answer are looked at in every cycle.
    EXPECT_EQ(bus_.Board(2).Transfers(), reachedGoodBoard + 3);
}

TEST_F(SilentBoard, UpdateTalksToTheQuietBoardAndTheNextScanLooksAtItAfresh)
{
    ASSERT_EQ(GetDevices(), 0b111u);
    ASSERT_EQ(ReadControllerByte(1), kStatusTimeout);
    ASSERT_EQ(ReadControllerByte(1), kStatusTimeout);
    ASSERT_EQ(ReachedSilentBoard(), 1u);

    EXPECT_EQ(HoldCore(1), kStatusTimeout);
    EXPECT_EQ(ReachedSilentBoard(), 2u);
    // Within the update even a read shaped like the scan's goes to the board.
    EXPECT_EQ(ReadControllerByte(1), kStatusTimeout);
    EXPECT_EQ(ReachedSilentBoard(), 3u);

    ASSERT_EQ(GetDevices(), 0b111u);
    EXPECT_EQ(ReadControllerByte(1), kStatusTimeout);
    EXPECT_EQ(ReachedSilentBoard(), 4u);
    EXPECT_EQ(ReadControllerByte(1), kStatusTimeout);
    EXPECT_EQ(ReachedSilentBoard(), 4u);
}

// What happens at its port ends the quiet: a power cycle brings endpoint 0 back, and a board
// pulled out is reported absent rather than silent.
struct PortCase {
    const char* Name;
    void (*Change)(EmulatedUsbBus& bus, unsigned port);
    std::uint32_t Mask;
    std::uint32_t Expected;
    unsigned Reached; // transfers that reached the board, its first look included
};

void PrintTo(const PortCase& c, std::ostream* os)
{
    *os << c.Name;
}

const PortCase kPortChanges[] = {
    {"Replugged", [](EmulatedUsbBus& bus, unsigned port) { bus.Replug(port); }, 0b111, kStatusSuccess, 2},
    {"Unplugged", [](EmulatedUsbBus& bus, unsigned port) { bus.Unplug(port); }, 0b101, kStatusNotFound, 1},
};

class QuietBoardAtItsPort : public SilentBoard, public testing::WithParamInterface<PortCase> {};

TEST_P(QuietBoardAtItsPort, IsLookedAtAgain)
{
    const PortCase& c = GetParam();
    ASSERT_EQ(GetDevices(), 0b111u);
    ASSERT_EQ(ReadControllerByte(1), kStatusTimeout);

    c.Change(bus_, kSilentPort);
    ASSERT_EQ(GetDevices(), c.Mask);
    EXPECT_EQ(ReadControllerByte(1), c.Expected);
    EXPECT_EQ(ReachedSilentBoard(), c.Reached);
}

INSTANTIATE_TEST_SUITE_P(Changes, QuietBoardAtItsPort, testing::ValuesIn(kPortChanges),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace usbfs
