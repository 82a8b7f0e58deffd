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
    ProbeTimeouts::Wait silentLook(const ProbeTimeouts::Board& board, ProbeTimeouts::Clock::time_point now)
    {
        const std::optional<ProbeTimeouts::Wait> wait = timeouts.waitFor(board, now);
        EXPECT_TRUE(wait) << "board " << board.slot << " was quiet";
        timeouts.timedOut(board, wait.value_or(0ms), now);
        return wait.value_or(0ms);
    }

    ProbeTimeouts timeouts;
};

TEST_F(ProbeTimeoutsTest, FirstSilentBoardOfAScanGetsTheWholeBudgetAndTheOthersTheShortestWait)
{
    timeouts.startScan();
    EXPECT_EQ(silentLook({0, 2}, kStart), ProbeTimeouts::kScanBudget);
    for (std::uint32_t slot = 1; slot < 32; ++slot)
        EXPECT_EQ(silentLook({slot, 2}, kStart), ProbeTimeouts::kShortestWait) << "slot " << slot;
    // A working board of the same scan is looked at with no longer wait either.
    EXPECT_EQ(timeouts.waitFor({0, 9}, kStart), ProbeTimeouts::kShortestWait);

    timeouts.startScan();
    EXPECT_EQ(timeouts.waitFor({0, 9}, kStart), ProbeTimeouts::kScanBudget);
}

TEST_F(ProbeTimeoutsTest, BoardsThatAnswerLeaveTheBudgetWhole)
{
    timeouts.startScan();
    for (std::uint32_t slot = 0; slot < 32; ++slot)
        EXPECT_EQ(timeouts.waitFor({slot, 5}, kStart), ProbeTimeouts::kScanBudget);
}

// Quiet for 10 s after the first silence, then 20, 40, 80, and no longer than that.
TEST_F(ProbeTimeoutsTest, QuietPeriodDoublesWithEachSilenceUpToTheLongest)
{
    const std::chrono::seconds expected[] = {10s, 20s, 40s, 80s, 80s};
    ProbeTimeouts::Clock::time_point now = kStart;
    for (const std::chrono::seconds quiet : expected) {
        timeouts.startScan();
        silentLook(kBoard, now);
        EXPECT_FALSE(timeouts.waitFor(kBoard, now + quiet - 1ms)) << quiet.count() << " s";
        now += quiet;
        EXPECT_TRUE(timeouts.waitFor(kBoard, now)) << quiet.count() << " s";
    }
}

TEST_F(ProbeTimeoutsTest, QuietBoardIsAnsweredAtOnceWithoutSpendingTheBudget)
{
    timeouts.startScan();
    silentLook(kBoard, kStart);
    timeouts.startScan();
    EXPECT_FALSE(timeouts.waitFor(kBoard, kStart + 1s));
    EXPECT_EQ(timeouts.waitFor({4, 17}, kStart + 1s), ProbeTimeouts::kScanBudget);
}

struct AfreshCase {
    const char* name;
    void (*change)(ProbeTimeouts&);
    ProbeTimeouts::Board lookedAt;
};

void PrintTo(const AfreshCase& c, std::ostream* os)
{
    *os << c.name;
}

const AfreshCase kAfresh[] = {
    {"Forgotten", [](ProbeTimeouts& t) { t.forget(kBoard.slot); }, kBoard},
    {"ReEnumerated", [](ProbeTimeouts&) {}, {kBoard.slot, 18}},
};

class LookedAtAfresh : public ProbeTimeoutsTest, public testing::WithParamInterface<AfreshCase> {};

TEST_P(LookedAtAfresh, QuietEndsAndTheNextSilenceIsCountedAsTheFirst)
{
    timeouts.startScan();
    silentLook(kBoard, kStart);
    silentLook(kBoard, kStart + 10s);
    GetParam().change(timeouts);

    timeouts.startScan();
    const ProbeTimeouts::Board board = GetParam().lookedAt;
    EXPECT_EQ(timeouts.waitFor(board, kStart + 11s), ProbeTimeouts::kScanBudget);
    silentLook(board, kStart + 11s);
    EXPECT_FALSE(timeouts.waitFor(board, kStart + 20s));
    EXPECT_TRUE(timeouts.waitFor(board, kStart + 21s));
}

INSTANTIATE_TEST_SUITE_P(Changes, LookedAtAfresh, testing::ValuesIn(kAfresh),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
