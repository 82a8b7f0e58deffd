// SPDX-License-Identifier: MIT
#include "SlotTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using qorvel_usb::DeviceLocation;
using qorvel_usb::SlotTable;
using testing::ElementsAre;
using testing::IsEmpty;

DeviceLocation port(std::vector<std::uint8_t> path, std::uint8_t bus = 1)
{
    return DeviceLocation{bus, std::move(path)};
}

// Boards on ports 1..count of one hub, in that order.
std::vector<DeviceLocation> hubPorts(std::uint8_t count)
{
    std::vector<DeviceLocation> boards;
    for (std::uint8_t n = 1; n <= count; ++n)
        boards.push_back(port({3, n}));
    return boards;
}

class SlotTableTest : public testing::Test {
protected:
    std::map<std::uint32_t, DeviceLocation> assignment() const
    {
        std::map<std::uint32_t, DeviceLocation> taken;
        for (std::uint32_t index = 0; index < SlotTable::kSlotCount; ++index) {
            if (auto location = table.locationOf(index))
                taken.emplace(index, *location);
        }
        return taken;
    }

    SlotTable table;
    const DeviceLocation a = port({1});
    const DeviceLocation b = port({2});
    const DeviceLocation c = port({4, 1});
    const DeviceLocation d = port({4, 2});
};

TEST_F(SlotTableTest, EmptyBusTakesNoIndex)
{
    const auto changes = table.update({});
    EXPECT_EQ(changes.mask, 0u);
    EXPECT_THAT(changes.freed, IsEmpty());
    EXPECT_THAT(assignment(), IsEmpty());
}

TEST_F(SlotTableTest, BoardsKeepTheirIndexWhileTheyStay)
{
    table.update({a});
    table.update({b, a});
    table.update({c, b, a});
    EXPECT_EQ(assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, a}, {1, b}, {2, c}}));
}

TEST_F(SlotTableTest, UnpluggingFreesOnlyThatIndex)
{
    table.update({a, b, c});
    const auto changes = table.update({a, c});
    EXPECT_EQ(changes.mask, 0b101u);
    EXPECT_THAT(changes.freed, ElementsAre(1u));
    EXPECT_EQ(assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, a}, {2, c}}));
}

TEST_F(SlotTableTest, NewBoardTakesTheLowestFreeIndex)
{
    table.update({a, b, c});
    table.update({c});
    table.update({c, d});
    EXPECT_EQ(assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, d}, {2, c}}));
    table.update({c, d, a});
    EXPECT_EQ(table.locationOf(1), a);
}

TEST_F(SlotTableTest, BoardReenumeratedAtTheSamePortKeepsItsIndex)
{
    // Between two scans the board disconnected and came back with a new address at the
    // same port; the list it appears in may be in another order.
    table.update({a, b});
    const auto changes = table.update({b, a});
    EXPECT_THAT(changes.freed, IsEmpty());
    EXPECT_EQ(assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, a}, {1, b}}));
}

TEST_F(SlotTableTest, BoardMovedToAnotherPortIsANewBoard)
{
    table.update({a, b});
    const auto changes = table.update({b, d});
    EXPECT_THAT(changes.freed, ElementsAre(0u));
    EXPECT_EQ(assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, d}, {1, b}}));
}

TEST_F(SlotTableTest, BoardAbsentFromOneScanLosesItsIndex)
{
    table.update({a, b});
    table.update({b});
    table.update({b, c});
    table.update({b, c, a});
    EXPECT_EQ(assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, c}, {1, b}, {2, a}}));
}

TEST_F(SlotTableTest, NewcomersInOneScanArePlacedInOrderOfLocation)
{
    table.update({d, port({2}, 2), b, c, a});
    EXPECT_EQ(assignment(),
              (std::map<std::uint32_t, DeviceLocation>{{0, a}, {1, b}, {2, c}, {3, d}, {4, port({2}, 2)}}));
}

TEST_F(SlotTableTest, LocationsDifferByBusAndByEveryHop)
{
    const auto changes = table.update({port({1}), port({1}, 2), port({1, 1}), port({1, 1, 1})});
    EXPECT_EQ(changes.mask, 0b1111u);
}

TEST_F(SlotTableTest, LocationReportedTwiceTakesOneIndex)
{
    EXPECT_EQ(table.update({a, a, b}).mask, 0b11u);
}

TEST_F(SlotTableTest, IndicesBeyondTheTableHoldNothing)
{
    table.update(hubPorts(SlotTable::kSlotCount));
    EXPECT_EQ(table.locationOf(SlotTable::kSlotCount - 1), port({3, 32}));
    EXPECT_EQ(table.locationOf(SlotTable::kSlotCount), std::nullopt);
    EXPECT_EQ(table.locationOf(0xFFFFFFFFu), std::nullopt);
}

TEST_F(SlotTableTest, BoardsBeyondThirtyTwoAreLeftOutAndReportedOnce)
{
    std::vector<DeviceLocation> boards = hubPorts(SlotTable::kSlotCount);
    boards.push_back(port({5}));
    boards.push_back(port({6}));

    const auto first = table.update(boards);
    EXPECT_EQ(first.mask, 0xFFFFFFFFu);
    EXPECT_THAT(first.newlyLeftOut, ElementsAre(port({5}), port({6})));

    EXPECT_THAT(table.update(boards).newlyLeftOut, IsEmpty());
}

TEST_F(SlotTableTest, LeftOutBoardTakesTheFirstIndexThatFrees)
{
    std::vector<DeviceLocation> boards = hubPorts(SlotTable::kSlotCount);
    boards.push_back(port({5}));
    table.update(boards);

    boards.erase(boards.begin() + 7);
    const auto changes = table.update(boards);
    EXPECT_EQ(changes.mask, 0xFFFFFFFFu);
    EXPECT_THAT(changes.newlyLeftOut, IsEmpty());
    EXPECT_EQ(table.locationOf(7), port({5}));
}

TEST_F(SlotTableTest, BoardLeftOutAgainAfterReplugIsReportedAgain)
{
    std::vector<DeviceLocation> boards = hubPorts(SlotTable::kSlotCount);
    table.update(boards);
    boards.push_back(port({5}));
    table.update(boards);
    boards.pop_back();
    table.update(boards);
    boards.push_back(port({5}));
    EXPECT_THAT(table.update(boards).newlyLeftOut, ElementsAre(port({5})));
}

} // namespace
