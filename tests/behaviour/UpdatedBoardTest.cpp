// SPDX-License-Identifier: MIT
// A board the window wrote is listed as new-style while it stays where it was, and a failed
// update's retry stays on its board.
#include "CountingLock.h"
#include "RecordingView.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedUpdate.h"
#include "TestBackend.h"
#include "UpdateFailureText.h"
#include "WindowRules.h"
#include "WindowTextsCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace window {
namespace {

using namespace scripted;

class UpdatedBoardTest : public testing::Test {
protected:
    void SetUp() override
    {
        ScriptedDevices::Instance().Clear();
        backend_.SaysPlaces = true;
    }

    void Open() { StartScanning(view_, state_); }

    void PlugAt(std::uint32_t device, scripted::Board board, std::string location)
    {
        ScriptedDevices::Instance().Plug(device, std::move(board));
        backend_.Locations[device] = std::move(location);
    }

    std::uint32_t SelectedDevice() const
    {
        return view_.DeviceOfButton(static_cast<std::size_t>(state_.SelectedIndex));
    }

    RecordingView view_;
    WindowState state_;
    TestBackend& backend_ = GiveTestBackend(state_.Program.Backend);
};

// Old-style boards whose controller byte says there is no EEPROM to ask: the scan cannot see
// that they were written.
TEST_F(UpdatedBoardTest, EachUpdateListsItsBoardAsNewAndTheNextOneWaitingIsWrittenNext)
{
    PlugAt(3, presets::OldStyle(), "bus 1 port 3");
    PlugAt(4, presets::OldStyle(), "bus 1 port 4");
    Open();

    RunUpdateCommand(view_, state_);
    EXPECT_EQ(view_.Captions(), (std::vector<std::string>{"New @&3", "Old @&4"}));
    EXPECT_EQ(SelectedDevice(), 4u) << "the board still waiting is chosen";
    EXPECT_EQ(view_.Showing, (Shown{kUpdatedText, Light::Green}));

    RunUpdateCommand(view_, state_);
    EXPECT_EQ(EepromProductId(ScriptedDevices::Instance().BoardAt(4)), board::kNewProductId);
    EXPECT_EQ(view_.Captions(), (std::vector<std::string>{"New @&3", "New @&4"}));
    EXPECT_EQ(state_.LastOldMask, 0u);
    EXPECT_EQ(state_.LastNewMask, (1u << 3) | (1u << 4));

    // The next change of the bus shows the text of what is listed now.
    PlugAt(9, presets::NewStyle(), "bus 1 port 9");
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Showing, (Shown{kNewBoardsOnlyText, Light::Green}));
}

TEST_F(UpdatedBoardTest, WithOneOldBoardLeftTheTextIsTheOldStyleOne)
{
    PlugAt(3, presets::OldStyle(), "bus 1 port 3");
    PlugAt(4, presets::OldStyle(), "bus 1 port 4");
    Open();
    RunUpdateCommand(view_, state_);

    ScriptedDevices::Instance().Unplug(4);
    PlugAt(6, presets::OldStyle(), "bus 1 port 6");
    RunScanCycle(view_, state_);

    EXPECT_EQ(view_.Captions(), (std::vector<std::string>{"New @&3", "Old @&6"}));
    EXPECT_EQ(view_.Showing, (Shown{kOldBoardText, Light::Green}));
}

// What makes the window forget a board it wrote: after it, the scan's own class is shown again.
struct ForgetCase {
    const char* Name;
    void (*Change)(TestBackend& backend); // done to the written board at index 3
    std::vector<std::string> CaptionsWhileChanged;
};

void PrintTo(const ForgetCase& c, std::ostream* os)
{
    *os << c.Name;
}

const ForgetCase kForgetCases[] = {
    {"LeftAndCameBack", [](TestBackend&) { ScriptedDevices::Instance().Unplug(3); }, {}},
    {"PlacedElsewhere", [](TestBackend& backend) { backend.Locations[3] = "bus 2 port 1"; }, {"Old @&3"}},
    {"PlaceNoLongerKnown", [](TestBackend& backend) { backend.Locations.erase(3); }, {"Old @&3"}},
};

class ForgetTest : public UpdatedBoardTest, public testing::WithParamInterface<ForgetCase> {};

TEST_P(ForgetTest, ABoardThatLeftOrMovedIsListedByItsScanAgain)
{
    PlugAt(3, presets::OldStyle(), "bus 1 port 3");
    Open();
    RunUpdateCommand(view_, state_);
    ASSERT_EQ(view_.Captions(), std::vector<std::string>{"New @&3"});

    GetParam().Change(backend_);
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Captions(), GetParam().CaptionsWhileChanged);

    // Another board at the same index and place, say: not one the window wrote.
    PlugAt(3, presets::OldStyle(), "bus 1 port 3");
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Captions(), std::vector<std::string>{"Old @&3"});
}

INSTANTIATE_TEST_SUITE_P(Changes, ForgetTest, testing::ValuesIn(kForgetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UpdatedBoardTest, WhereTheLibraryKnowsNoPlacesTheBoardIsKnownByItsIndex)
{
    backend_.SaysPlaces = false;
    ScriptedDevices::Instance().Plug(3, presets::OldStyle());
    Open();
    RunUpdateCommand(view_, state_);
    for (int cycle = 0; cycle < 3; ++cycle)
        RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Captions(), std::vector<std::string>{"New @&3"});
}

TEST_F(UpdatedBoardTest, ABoardWrittenAgainInVainIsListedByItsScanAgain)
{
    PlugAt(3, presets::OldStyle(), "bus 1 port 3");
    Open();
    RunUpdateCommand(view_, state_);
    ASSERT_EQ(view_.Captions(), std::vector<std::string>{"New @&3"});

    // Both attempts fail loading the helper, so the EEPROM is not wiped and the board stays
    // as the scan finds it; the window can no longer vouch for its header.
    ScriptedDevices::Instance().Script = FailAttempts({Fault{IsHold, Reply{9}}, Fault{IsHold, Reply{9}}});
    RunUpdateCommand(view_, state_);

    EXPECT_EQ(view_.Captions(), std::vector<std::string>{"Old @&3"});
}

// How many times the boot header was written to `device`.
std::size_t HeaderWritesTo(std::uint32_t device)
{
    return std::ranges::count_if(ScriptedDevices::Instance().CallsTo(device), IsHeaderWrite);
}

const std::vector<std::optional<Fault>> kBothWritesFail{Fault{IsHeaderWrite, Reply{5}}, Fault{IsHeaderWrite, Reply{5}}};

TEST_F(UpdatedBoardTest, AfterAFailureTheRetryTheTextInvitesWritesTheSameBoard)
{
    PlugAt(2, presets::NewStyle(), "bus 1 port 2");
    PlugAt(7, presets::NewStyle(), "bus 1 port 7");
    Open();
    ASSERT_EQ(SelectedDevice(), 2u) << "no old-style board: the first one";
    SelectDeviceButton(view_, state_, 1);
    ScriptedDevices::Instance().Script = FailAttempts(kBothWritesFail);

    RunUpdateCommand(view_, state_);
    EXPECT_EQ(view_.Captions(), (std::vector<std::string>{"New @&2", "New @&7"}));
    EXPECT_EQ(SelectedDevice(), 7u);
    EXPECT_EQ(view_.BoldPositions(), std::vector<std::size_t>{1});

    ScriptedDevices::Instance().Script = nullptr;
    const std::size_t writesBefore = HeaderWritesTo(7);
    RunUpdateCommand(view_, state_);
    EXPECT_EQ(HeaderWritesTo(7), writesBefore + 1) << "the retry writes the board that failed";
    EXPECT_EQ(HeaderWritesTo(2), 0u);
    EXPECT_EQ(view_.Showing, (Shown{kUpdatedText, Light::Green}));
}

TEST_F(UpdatedBoardTest, TheKeptSelectionLastsOneRebuildThenTheRuleChoosesAgain)
{
    PlugAt(2, presets::NewStyle(), "bus 1 port 2");
    PlugAt(7, presets::NewStyle(), "bus 1 port 7");
    Open();
    SelectDeviceButton(view_, state_, 1);
    ScriptedDevices::Instance().Script = FailAttempts(kBothWritesFail);
    RunUpdateCommand(view_, state_);
    ASSERT_EQ(SelectedDevice(), 7u);

    PlugAt(9, presets::OldStyle(), "bus 1 port 9");
    RunScanCycle(view_, state_);

    EXPECT_EQ(SelectedDevice(), 9u) << "the first old-style board";
}

TEST_F(UpdatedBoardTest, WhileAnotherUpdaterHoldsTheLockTheSelectionStaysToo)
{
    PlugAt(2, presets::NewStyle(), "bus 1 port 2");
    PlugAt(7, presets::NewStyle(), "bus 1 port 7");
    Open();
    SelectDeviceButton(view_, state_, 1);
    CountingLock busy(false);
    state_.Program.Lock = &busy;

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(SelectedDevice(), 7u);
}

// Pulls the board at index 7 out as the road paints its retry.
class PullingView : public RecordingView {
public:
    void Repaint() override
    {
        RecordingView::Repaint();
        if (Showing.Text == kRetryingText)
            ScriptedDevices::Instance().Unplug(7);
    }
};

TEST_F(UpdatedBoardTest, ATriedBoardThatLeftLeavesTheSelectionToTheRule)
{
    PullingView pulling;
    PlugAt(2, presets::NewStyle(), "bus 1 port 2");
    PlugAt(7, presets::NewStyle(), "bus 1 port 7");
    PlugAt(9, presets::OldStyle(), "bus 1 port 9");
    StartScanning(pulling, state_);
    SelectDeviceButton(pulling, state_, 1);
    ScriptedDevices::Instance().Script = FailAttempts({Fault{IsHeaderWrite, Reply{5}}});

    RunUpdateCommand(pulling, state_);

    EXPECT_EQ(pulling.Captions(), (std::vector<std::string>{"New @&2", "Old @&9"}));
    EXPECT_EQ(state_.SelectedIndex, 1) << "the first old-style board";
}

} // namespace
} // namespace window
