// SPDX-License-Identifier: MIT
// How long looks at boards may wait, with the clock in the test's hands: a scan's budget
// shared by its silent boards, the quiet period that follows a silence and grows with each
// further one, and what makes a board be looked at afresh.
#include "ProbeTimeouts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using qorvel_usb::ProbeTimeouts;
using namespace std::chrono_literals;

constexpr ProbeTimeouts::Board kBoard{3, 17};
const ProbeTimeouts::Clock::time_point kStart{};

class ProbeTimeoutsTest : public testing::Test {
protected:
    // The board is looked at with the wait it is given, and stays silent.
    ProbeTimeouts::Wait SilentLook(const ProbeTimeouts::Board& board, ProbeTimeouts::Clock::time_point now)
    {
        const std::optional<ProbeTimeouts::Wait> wait = timeouts_.WaitFor(board, now);
        EXPECT_TRUE(wait) << "board " << board.Slot << " was quiet";
        timeouts_.TimedOut(board, wait.value_or(0ms), now);
        return wait.value_or(0ms);
    }

    ProbeTimeouts timeouts_;
};

TEST_F(ProbeTimeoutsTest, FirstSilentBoardOfAScanGetsTheWholeBudgetAndTheOthersTheShortestWait)
{
    timeouts_.StartScan();
    EXPECT_EQ(SilentLook({0, 2}, kStart), ProbeTimeouts::kScanBudget);
    for (std::uint32_t slot = 1; slot < 32; ++slot)
        EXPECT_EQ(SilentLook({slot, 2}, kStart), ProbeTimeouts::kShortestWait) << "slot " << slot;
    // A working board of the same scan is looked at with no longer wait either.
    EXPECT_EQ(timeouts_.WaitFor({0, 9}, kStart), ProbeTimeouts::kShortestWait);

    timeouts_.StartScan();
    EXPECT_EQ(timeouts_.WaitFor({0, 9}, kStart), ProbeTimeouts::kScanBudget);
}

TEST_F(ProbeTimeoutsTest, BoardsThatAnswerLeaveTheBudgetWhole)
{
    timeouts_.StartScan();
    for (std::uint32_t slot = 0; slot < 32; ++slot)
        EXPECT_EQ(timeouts_.WaitFor({slot, 5}, kStart), ProbeTimeouts::kScanBudget);
}

// Quiet for 10 s after the first silence, then 20, 40, 80, and no longer than that.
TEST_F(ProbeTimeoutsTest, QuietPeriodDoublesWithEachSilenceUpToTheLongest)
{
    const std::chrono::seconds expected[] = {10s, 20s, 40s, 80s, 80s};
    ProbeTimeouts::Clock::time_point now = kStart;
    for (const std::chrono::seconds quiet : expected) {
        timeouts_.StartScan();
        SilentLook(kBoard, now);
        EXPECT_FALSE(timeouts_.WaitFor(kBoard, now + quiet - 1ms)) << quiet.count() << " s";
        now += quiet;
        EXPECT_TRUE(timeouts_.WaitFor(kBoard, now)) << quiet.count() << " s";
    }
}

TEST_F(ProbeTimeoutsTest, QuietBoardIsAnsweredAtOnceWithoutSpendingTheBudget)
{
    timeouts_.StartScan();
    SilentLook(kBoard, kStart);
    timeouts_.StartScan();
    EXPECT_FALSE(timeouts_.WaitFor(kBoard, kStart + 1s));
    EXPECT_EQ(timeouts_.WaitFor({4, 17}, kStart + 1s), ProbeTimeouts::kScanBudget);
}

struct AfreshCase {
    const char* Name;
    void (*Change)(ProbeTimeouts&);
    ProbeTimeouts::Board LookedAt;
};

void PrintTo(const AfreshCase& c, std::ostream* os)
{
    *os << c.Name;
}

const AfreshCase kAfresh[] = {
    {"Forgotten", [](ProbeTimeouts& t) { t.Forget(kBoard.Slot); }, kBoard},
    {"ReEnumerated", [](ProbeTimeouts&) {}, {kBoard.Slot, 18}},
};

class LookedAtAfresh : public ProbeTimeoutsTest, public testing::WithParamInterface<AfreshCase> {};

TEST_P(LookedAtAfresh, QuietEndsAndTheNextSilenceIsCountedAsTheFirst)
{
    timeouts_.StartScan();
    SilentLook(kBoard, kStart);
    SilentLook(kBoard, kStart + 10s);
    GetParam().Change(timeouts_);

    timeouts_.StartScan();
    const ProbeTimeouts::Board board = GetParam().LookedAt;
    EXPECT_EQ(timeouts_.WaitFor(board, kStart + 11s), ProbeTimeouts::kScanBudget);
    SilentLook(board, kStart + 11s);
    EXPECT_FALSE(timeouts_.WaitFor(board, kStart + 20s));
    EXPECT_TRUE(timeouts_.WaitFor(board, kStart + 21s));
}

INSTANTIATE_TEST_SUITE_P(Changes, LookedAtAfresh, testing::ValuesIn(kAfresh),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
