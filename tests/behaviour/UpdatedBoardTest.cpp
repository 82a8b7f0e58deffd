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
        ScriptedDevices::instance().clear();
        backend.saysPlaces = true;
    }

    void open() { StartScanning(view, state); }

    void plugAt(std::uint32_t device, scripted::Board board, std::string location)
    {
        ScriptedDevices::instance().plug(device, std::move(board));
        backend.locations[device] = std::move(location);
    }

    std::uint32_t selectedDevice() const { return view.DeviceOfButton(static_cast<std::size_t>(state.SelectedIndex)); }

    RecordingView view;
    WindowState state;
    TestBackend& backend = GiveTestBackend(state.Program.Backend);
};

// Old-style boards whose controller byte says there is no EEPROM to ask: the scan cannot see
// that they were written.
TEST_F(UpdatedBoardTest, EachUpdateListsItsBoardAsNewAndTheNextOneWaitingIsWrittenNext)
{
    plugAt(3, presets::oldStyle(), "bus 1 port 3");
    plugAt(4, presets::oldStyle(), "bus 1 port 4");
    open();

    RunUpdateCommand(view, state);
    EXPECT_EQ(view.captions(), (std::vector<std::string>{"New @&3", "Old @&4"}));
    EXPECT_EQ(selectedDevice(), 4u) << "the board still waiting is chosen";
    EXPECT_EQ(view.shown, (Shown{kUpdatedText, Light::Green}));

    RunUpdateCommand(view, state);
    EXPECT_EQ(eepromProductId(ScriptedDevices::instance().board(4)), board::kNewProductId);
    EXPECT_EQ(view.captions(), (std::vector<std::string>{"New @&3", "New @&4"}));
    EXPECT_EQ(state.LastOldMask, 0u);
    EXPECT_EQ(state.LastNewMask, (1u << 3) | (1u << 4));

    // The next change of the bus shows the text of what is listed now.
    plugAt(9, presets::newStyle(), "bus 1 port 9");
    RunScanCycle(view, state);
    EXPECT_EQ(view.shown, (Shown{kNewBoardsOnlyText, Light::Green}));
}

TEST_F(UpdatedBoardTest, WithOneOldBoardLeftTheTextIsTheOldStyleOne)
{
    plugAt(3, presets::oldStyle(), "bus 1 port 3");
    plugAt(4, presets::oldStyle(), "bus 1 port 4");
    open();
    RunUpdateCommand(view, state);

    ScriptedDevices::instance().unplug(4);
    plugAt(6, presets::oldStyle(), "bus 1 port 6");
    RunScanCycle(view, state);

    EXPECT_EQ(view.captions(), (std::vector<std::string>{"New @&3", "Old @&6"}));
    EXPECT_EQ(view.shown, (Shown{kOldBoardText, Light::Green}));
}

// What makes the window forget a board it wrote: after it, the scan's own class is shown again.
struct ForgetCase {
    const char* name;
    void (*change)(TestBackend& backend); // done to the written board at index 3
    std::vector<std::string> captionsWhileChanged;
};

void PrintTo(const ForgetCase& c, std::ostream* os)
{
    *os << c.name;
}

const ForgetCase kForgetCases[] = {
    {"LeftAndCameBack", [](TestBackend&) { ScriptedDevices::instance().unplug(3); }, {}},
    {"PlacedElsewhere", [](TestBackend& backend) { backend.locations[3] = "bus 2 port 1"; }, {"Old @&3"}},
    {"PlaceNoLongerKnown", [](TestBackend& backend) { backend.locations.erase(3); }, {"Old @&3"}},
};

class ForgetTest : public UpdatedBoardTest, public testing::WithParamInterface<ForgetCase> {};

TEST_P(ForgetTest, ABoardThatLeftOrMovedIsListedByItsScanAgain)
{
    plugAt(3, presets::oldStyle(), "bus 1 port 3");
    open();
    RunUpdateCommand(view, state);
    ASSERT_EQ(view.captions(), std::vector<std::string>{"New @&3"});

    GetParam().change(backend);
    RunScanCycle(view, state);
    EXPECT_EQ(view.captions(), GetParam().captionsWhileChanged);

    // Another board at the same index and place, say: not one the window wrote.
    plugAt(3, presets::oldStyle(), "bus 1 port 3");
    RunScanCycle(view, state);
    EXPECT_EQ(view.captions(), std::vector<std::string>{"Old @&3"});
}

INSTANTIATE_TEST_SUITE_P(Changes, ForgetTest, testing::ValuesIn(kForgetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdatedBoardTest, WhereTheLibraryKnowsNoPlacesTheBoardIsKnownByItsIndex)
{
    backend.saysPlaces = false;
    ScriptedDevices::instance().plug(3, presets::oldStyle());
    open();
    RunUpdateCommand(view, state);
    for (int cycle = 0; cycle < 3; ++cycle)
        RunScanCycle(view, state);
    EXPECT_EQ(view.captions(), std::vector<std::string>{"New @&3"});
}

TEST_F(UpdatedBoardTest, ABoardWrittenAgainInVainIsListedByItsScanAgain)
{
    plugAt(3, presets::oldStyle(), "bus 1 port 3");
    open();
    RunUpdateCommand(view, state);
    ASSERT_EQ(view.captions(), std::vector<std::string>{"New @&3"});

    // Both attempts fail loading the helper, so the EEPROM is not wiped and the board stays
    // as the scan finds it; the window can no longer vouch for its header.
    ScriptedDevices::instance().script = failAttempts({Fault{isHold, Reply{9}}, Fault{isHold, Reply{9}}});
    RunUpdateCommand(view, state);

    EXPECT_EQ(view.captions(), std::vector<std::string>{"Old @&3"});
}

// How many times the boot header was written to `device`.
std::size_t headerWritesTo(std::uint32_t device)
{
    return std::ranges::count_if(ScriptedDevices::instance().callsTo(device), isHeaderWrite);
}

const std::vector<std::optional<Fault>> kBothWritesFail{Fault{isHeaderWrite, Reply{5}}, Fault{isHeaderWrite, Reply{5}}};

TEST_F(UpdatedBoardTest, AfterAFailureTheRetryTheTextInvitesWritesTheSameBoard)
{
    plugAt(2, presets::newStyle(), "bus 1 port 2");
    plugAt(7, presets::newStyle(), "bus 1 port 7");
    open();
    ASSERT_EQ(selectedDevice(), 2u) << "no old-style board: the first one";
    SelectDeviceButton(view, state, 1);
    ScriptedDevices::instance().script = failAttempts(kBothWritesFail);

    RunUpdateCommand(view, state);
    EXPECT_EQ(view.captions(), (std::vector<std::string>{"New @&2", "New @&7"}));
    EXPECT_EQ(selectedDevice(), 7u);
    EXPECT_EQ(view.boldPositions(), std::vector<std::size_t>{1});

    ScriptedDevices::instance().script = nullptr;
    const std::size_t writesBefore = headerWritesTo(7);
    RunUpdateCommand(view, state);
    EXPECT_EQ(headerWritesTo(7), writesBefore + 1) << "the retry writes the board that failed";
    EXPECT_EQ(headerWritesTo(2), 0u);
    EXPECT_EQ(view.shown, (Shown{kUpdatedText, Light::Green}));
}

TEST_F(UpdatedBoardTest, TheKeptSelectionLastsOneRebuildThenTheRuleChoosesAgain)
{
    plugAt(2, presets::newStyle(), "bus 1 port 2");
    plugAt(7, presets::newStyle(), "bus 1 port 7");
    open();
    SelectDeviceButton(view, state, 1);
    ScriptedDevices::instance().script = failAttempts(kBothWritesFail);
    RunUpdateCommand(view, state);
    ASSERT_EQ(selectedDevice(), 7u);

    plugAt(9, presets::oldStyle(), "bus 1 port 9");
    RunScanCycle(view, state);

    EXPECT_EQ(selectedDevice(), 9u) << "the first old-style board";
}

TEST_F(UpdatedBoardTest, WhileAnotherUpdaterHoldsTheLockTheSelectionStaysToo)
{
    plugAt(2, presets::newStyle(), "bus 1 port 2");
    plugAt(7, presets::newStyle(), "bus 1 port 7");
    open();
    SelectDeviceButton(view, state, 1);
    CountingLock busy(false);
    state.Program.Lock = &busy;

    RunUpdateCommand(view, state);

    EXPECT_EQ(selectedDevice(), 7u);
}

// Pulls the board at index 7 out as the road paints its retry.
class PullingView : public RecordingView {
public:
    void Repaint() override
    {
        RecordingView::Repaint();
        if (shown.text == kRetryingText)
            ScriptedDevices::instance().unplug(7);
    }
};

TEST_F(UpdatedBoardTest, ATriedBoardThatLeftLeavesTheSelectionToTheRule)
{
    PullingView pulling;
    plugAt(2, presets::newStyle(), "bus 1 port 2");
    plugAt(7, presets::newStyle(), "bus 1 port 7");
    plugAt(9, presets::oldStyle(), "bus 1 port 9");
    StartScanning(pulling, state);
    SelectDeviceButton(pulling, state, 1);
    ScriptedDevices::instance().script = failAttempts({Fault{isHeaderWrite, Reply{5}}});

    RunUpdateCommand(pulling, state);

    EXPECT_EQ(pulling.captions(), (std::vector<std::string>{"New @&2", "Old @&9"}));
    EXPECT_EQ(state.SelectedIndex, 1) << "the first old-style board";
}

} // namespace
} // namespace window
