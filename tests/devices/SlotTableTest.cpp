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

DeviceLocation Port(std::vector<std::uint8_t> path, std::uint8_t bus = 1)
{
    return DeviceLocation{bus, std::move(path)};
}

// Boards on ports 1..count of one hub, in that order.
std::vector<DeviceLocation> HubPorts(std::uint8_t count)
{
    std::vector<DeviceLocation> boards;
    for (std::uint8_t n = 1; n <= count; ++n)
        boards.push_back(Port({3, n}));
    return boards;
}

class SlotTableTest : public testing::Test {
protected:
    std::map<std::uint32_t, DeviceLocation> Assignment() const
    {
        std::map<std::uint32_t, DeviceLocation> taken;
        for (std::uint32_t index = 0; index < SlotTable::kSlotCount; ++index) {
            if (auto location = table_.LocationOf(index))
                taken.emplace(index, *location);
        }
        return taken;
    }

    SlotTable table_;
    const DeviceLocation a_ = Port({1});
    const DeviceLocation b_ = Port({2});
    const DeviceLocation c_ = Port({4, 1});
    const DeviceLocation d_ = Port({4, 2});
};

TEST_F(SlotTableTest, EmptyBusTakesNoIndex)
{
    const auto changes = table_.Update({});
    EXPECT_EQ(changes.Mask, 0u);
    EXPECT_THAT(changes.Freed, IsEmpty());
    EXPECT_THAT(Assignment(), IsEmpty());
}

TEST_F(SlotTableTest, BoardsKeepTheirIndexWhileTheyStay)
{
    table_.Update({a_});
    table_.Update({b_, a_});
    table_.Update({c_, b_, a_});
    EXPECT_EQ(Assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, a_}, {1, b_}, {2, c_}}));
}

TEST_F(SlotTableTest, UnpluggingFreesOnlyThatIndex)
{
    table_.Update({a_, b_, c_});
    const auto changes = table_.Update({a_, c_});
    EXPECT_EQ(changes.Mask, 0b101u);
    EXPECT_THAT(changes.Freed, ElementsAre(1u));
    EXPECT_EQ(Assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, a_}, {2, c_}}));
}

TEST_F(SlotTableTest, NewBoardTakesTheLowestFreeIndex)
{
    table_.Update({a_, b_, c_});
    table_.Update({c_});
    table_.Update({c_, d_});
    EXPECT_EQ(Assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, d_}, {2, c_}}));
    table_.Update({c_, d_, a_});
    EXPECT_EQ(table_.LocationOf(1), a_);
}

TEST_F(SlotTableTest, BoardReenumeratedAtTheSamePortKeepsItsIndex)
{
    // Between two scans the board disconnected and came back with a new address at the
    // same port; the list it appears in may be in another order.
    table_.Update({a_, b_});
    const auto changes = table_.Update({b_, a_});
    EXPECT_THAT(changes.Freed, IsEmpty());
    EXPECT_EQ(Assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, a_}, {1, b_}}));
}

TEST_F(SlotTableTest, BoardMovedToAnotherPortIsANewBoard)
{
    table_.Update({a_, b_});
    const auto changes = table_.Update({b_, d_});
    EXPECT_THAT(changes.Freed, ElementsAre(0u));
    EXPECT_EQ(Assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, d_}, {1, b_}}));
}

TEST_F(SlotTableTest, BoardAbsentFromOneScanLosesItsIndex)
{
    table_.Update({a_, b_});
    table_.Update({b_});
    table_.Update({b_, c_});
    table_.Update({b_, c_, a_});
    EXPECT_EQ(Assignment(), (std::map<std::uint32_t, DeviceLocation>{{0, c_}, {1, b_}, {2, a_}}));
}

TEST_F(SlotTableTest, NewcomersInOneScanArePlacedInOrderOfLocation)
{
    table_.Update({d_, Port({2}, 2), b_, c_, a_});
    EXPECT_EQ(Assignment(),
              (std::map<std::uint32_t, DeviceLocation>{{0, a_}, {1, b_}, {2, c_}, {3, d_}, {4, Port({2}, 2)}}));
}

TEST_F(SlotTableTest, LocationsDifferByBusAndByEveryHop)
{
    const auto changes = table_.Update({Port({1}), Port({1}, 2), Port({1, 1}), Port({1, 1, 1})});
    EXPECT_EQ(changes.Mask, 0b1111u);
}

TEST_F(SlotTableTest, LocationReportedTwiceTakesOneIndex)
{
    EXPECT_EQ(table_.Update({a_, a_, b_}).Mask, 0b11u);
}

TEST_F(SlotTableTest, IndicesBeyondTheTableHoldNothing)
{
    table_.Update(HubPorts(SlotTable::kSlotCount));
    EXPECT_EQ(table_.LocationOf(SlotTable::kSlotCount - 1), Port({3, 32}));
    EXPECT_EQ(table_.LocationOf(SlotTable::kSlotCount), std::nullopt);
    EXPECT_EQ(table_.LocationOf(0xFFFFFFFFu), std::nullopt);
}

TEST_F(SlotTableTest, BoardsBeyondThirtyTwoAreLeftOutAndReportedOnce)
{
    std::vector<DeviceLocation> boards = HubPorts(SlotTable::kSlotCount);
    boards.push_back(Port({5}));
    boards.push_back(Port({6}));

    const auto first = table_.Update(boards);
    EXPECT_EQ(first.Mask, 0xFFFFFFFFu);
    EXPECT_THAT(first.NewlyLeftOut, ElementsAre(Port({5}), Port({6})));

    EXPECT_THAT(table_.Update(boards).NewlyLeftOut, IsEmpty());
}

TEST_F(SlotTableTest, LeftOutBoardTakesTheFirstIndexThatFrees)
{
    std::vector<DeviceLocation> boards = HubPorts(SlotTable::kSlotCount);
    boards.push_back(Port({5}));
    table_.Update(boards);

    boards.erase(boards.begin() + 7);
    const auto changes = table_.Update(boards);
    EXPECT_EQ(changes.Mask, 0xFFFFFFFFu);
    EXPECT_THAT(changes.NewlyLeftOut, IsEmpty());
    EXPECT_EQ(table_.LocationOf(7), Port({5}));
}

TEST_F(SlotTableTest, BoardLeftOutAgainAfterReplugIsReportedAgain)
{
    std::vector<DeviceLocation> boards = HubPorts(SlotTable::kSlotCount);
    table_.Update(boards);
    boards.push_back(Port({5}));
    table_.Update(boards);
    boards.pop_back();
    table_.Update(boards);
    boards.push_back(Port({5}));
    EXPECT_THAT(table_.Update(boards).NewlyLeftOut, ElementsAre(Port({5})));
}

} // namespace
