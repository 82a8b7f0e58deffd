// SPDX-License-Identifier: MIT
#include "RecordingView.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedDevices.h"
#include "TestBackend.h"
#include "WindowRules.h"
#include "WindowTextsCore.h"

#include <gtest/gtest.h>

namespace window {
namespace {

using scripted::ScriptedDevices;

struct Plugged {
    std::uint32_t Device;
    scripted::Board (*Make)();
};

const auto kOld = presets::OldStyle;
const auto kNew = presets::NewStyle;
const auto kBad = presets::Corrupted;

class ScanCycleTest : public testing::Test {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }

    void Plug(const std::vector<Plugged>& boards)
    {
        for (const Plugged& b : boards)
            ScriptedDevices::Instance().Plug(b.Device, b.Make());
    }

    // What the front end does when its window opens.
    void Open() { StartScanning(view_, state_); }
    RecordingView view_;
    WindowState state_;
};

struct RebuildCase {
    const char* Name;
    std::vector<Plugged> Boards;
    std::vector<std::string> Captions;
    std::int32_t Selected;
    const char* Label;
    window::Light Light;
    const char* Text;
};

void PrintTo(const RebuildCase& c, std::ostream* os)
{
    *os << c.Name;
}

const RebuildCase kRebuildCases[] = {
    {"NoBoard", {}, {}, -1, "None Detected", Light::Red, kNoBoardText},
    {"OneOld", {{3, kOld}}, {"Old @&3"}, 0, "Detected", Light::Green, kOldBoardText},
    {"OldAtNine", {{9, kOld}}, {"Old @&9"}, 0, "Detected", Light::Green, kOldBoardText},
    {"OldAtTen", {{10, kOld}}, {"Old @10"}, 0, "Detected", Light::Green, kOldBoardText},
    {"TwoDigitOld", {{12, kOld}}, {"Old @12"}, 0, "Detected", Light::Green, kOldBoardText},
    {"TwoDigitCorrupt", {{12, kBad}}, {"??? @12"}, 0, "Detected", Light::Green, kCorruptBoardText},
    {"HighestIndex", {{31, kNew}}, {"New @31"}, 0, "Detected", Light::Green, kNewBoardsOnlyText},
    {"OnlyNew", {{0, kNew}, {12, kNew}}, {"New @&0", "New @12"}, 0, "Detected", Light::Green, kNewBoardsOnlyText},
    {"OnlyCorrupt", {{31, kBad}}, {"??? @31"}, 0, "Detected", Light::Green, kCorruptBoardText},
    {"NewThenOld", {{2, kNew}, {5, kOld}}, {"New @&2", "Old @&5"}, 1, "Detected", Light::Green, kOldBoardText},
    {"FirstOfTwoOld", {{4, kOld}, {6, kOld}}, {"Old @&4", "Old @&6"}, 0, "Detected", Light::Green, kOldBoardText},
    {"TwoCorrupt", {{0, kBad}, {7, kBad}}, {"??? @&0", "??? @&7"}, 0, "Detected", Light::Green, kCorruptBoardText},
    {"CorruptThenOld", {{1, kBad}, {4, kOld}}, {"??? @&1", "Old @&4"}, 1, "Detected", Light::Green, kCorruptBoardText},
    {"OneOfEachClass",
     {{0, kOld}, {2, kNew}, {5, kBad}},
     {"Old @&0", "New @&2", "??? @&5"},
     0,
     "Detected",
     Light::Green,
     kCorruptBoardText},
    {"CorruptWinsTheText",
     {{1, kBad}, {4, kNew}, {20, kOld}},
     {"??? @&1", "New @&4", "Old @20"},
     2,
     "Detected",
     Light::Green,
     kCorruptBoardText},
};

class RebuildTest : public ScanCycleTest, public testing::WithParamInterface<RebuildCase> {};

TEST_P(RebuildTest, ShowsListSelectionLabelLightAndText)
{
    const RebuildCase& c = GetParam();
    Plug(c.Boards);

    Open();

    EXPECT_EQ(view_.Captions(), c.Captions);
    for (std::size_t j = 0; j < c.Boards.size() && j < view_.Buttons.size(); ++j)
        EXPECT_EQ(view_.Buttons[j].Device, c.Boards[j].Device) << "button " << j;
    EXPECT_EQ(state_.SelectedIndex, c.Selected);
    EXPECT_EQ(view_.BoldPositions(),
              c.Selected == -1 ? std::vector<std::size_t>{} : std::vector<std::size_t>{std::size_t(c.Selected)});
    EXPECT_EQ(view_.Label, c.Label);
    EXPECT_EQ(view_.UpdateEnabled, c.Selected != -1);
    EXPECT_EQ(view_.Showing, (Shown{c.Text, c.Light}));
}

INSTANTIATE_TEST_SUITE_P(Masks, RebuildTest, testing::ValuesIn(kRebuildCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ScanCycleTest, RemembersTheMasksOfTheRebuild)
{
    Plug({{1, kBad}, {4, kNew}, {20, kOld}});
    Open();
    EXPECT_EQ(state_.LastOldMask, 1u << 20);
    EXPECT_EQ(state_.LastNewMask, 1u << 4);
    EXPECT_EQ(state_.LastCorruptMask, 1u << 1);
}

TEST_F(ScanCycleTest, StartingTurnsTheTimerOnAndRebuildsAtOnceWhateverTheLastMasks)
{
    Plug({{3, kOld}});
    view_.Scanning = false;
    state_.LastOldMask = 1u << 3; // what a scan finds now: without the forced rebuild nothing would show
    Open();
    EXPECT_TRUE(view_.Scanning);
    EXPECT_EQ(view_.Log, (std::vector<std::string>{"scan on", "rebuild"}));
    EXPECT_EQ(view_.Captions(), std::vector<std::string>{"Old @&3"});
    EXPECT_EQ(view_.Showing, (Shown{kOldBoardText, Light::Green}));
}

TEST_F(ScanCycleTest, UnchangedScanLeavesListSelectionAndTextAlone)
{
    Plug({{1, kOld}, {2, kOld}, {3, kNew}});
    Open();
    SelectDeviceButton(view_, state_, 2);
    view_.Showing.Text = "left alone";
    view_.Log.clear();

    for (int cycle = 0; cycle < 3; ++cycle)
        RunScanCycle(view_, state_);

    EXPECT_EQ(view_.Log, std::vector<std::string>{}) << "no rebuild";
    EXPECT_EQ(state_.SelectedIndex, 2);
    EXPECT_EQ(view_.BoldPositions(), std::vector<std::size_t>{2});
    EXPECT_EQ(view_.Showing.Text, "left alone");
}

TEST_F(ScanCycleTest, ChangedClassRebuildsAndSelectsAfresh)
{
    Plug({{1, kOld}, {2, kOld}});
    Open();
    SelectDeviceButton(view_, state_, 1);

    ScriptedDevices::Instance().Plug(1, kNew());
    RunScanCycle(view_, state_);

    EXPECT_EQ(view_.Captions(), (std::vector<std::string>{"New @&1", "Old @&2"}));
    EXPECT_EQ(state_.SelectedIndex, 1);
    EXPECT_EQ(view_.BoldPositions(), std::vector<std::size_t>{1});
    EXPECT_EQ(view_.Showing, (Shown{kOldBoardText, Light::Green}));
}

TEST_F(ScanCycleTest, KeptBlurbSurvivesOneRebuildOnly)
{
    Plug({{0, kOld}});
    Open();
    view_.Showing = {"result of the update", Light::Red};
    state_.KeepBlurb = true;
    ForceRebuild(state_);

    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Showing, (Shown{"result of the update", Light::Red}));
    EXPECT_EQ(view_.Captions(), std::vector<std::string>{"Old @&0"}) << "the list is rebuilt all the same";
    EXPECT_FALSE(state_.KeepBlurb);

    ScriptedDevices::Instance().Unplug(0);
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Showing, (Shown{kNoBoardText, Light::Red}));
}

TEST_F(ScanCycleTest, StoppedScanAsksTheLibraryNothing)
{
    Plug({{4, kOld}});
    Open();
    view_.Scanning = false;
    ScriptedDevices::Instance().Plug(5, kBad());
    const std::size_t calls = ScriptedDevices::Instance().Calls().size();

    RunScanCycle(view_, state_);

    EXPECT_EQ(ScriptedDevices::Instance().Calls().size(), calls);
    EXPECT_EQ(view_.Captions(), std::vector<std::string>{"Old @&4"});
}

TEST_F(ScanCycleTest, ChosenButtonIsTheOnlyBoldOneAndUpdateTakesTheFocus)
{
    Plug({{0, kBad}, {3, kOld}, {9, kNew}});
    Open();
    const Shown before = view_.Showing;

    SelectDeviceButton(view_, state_, 2);

    EXPECT_EQ(state_.SelectedIndex, 2);
    EXPECT_EQ(view_.BoldPositions(), std::vector<std::size_t>{2});
    EXPECT_TRUE(view_.UpdateFocused);
    EXPECT_EQ(view_.Showing, before);
}

TEST_F(ScanCycleTest, ChoosingPastTheLastButtonKeepsTheSelectionButUnboldsAll)
{
    Plug({{0, kOld}, {1, kOld}});
    Open();

    SelectDeviceButton(view_, state_, 2);

    EXPECT_EQ(state_.SelectedIndex, 0);
    EXPECT_EQ(view_.BoldPositions(), std::vector<std::size_t>{});
    EXPECT_TRUE(view_.UpdateFocused);
}

TEST_F(ScanCycleTest, WithoutAdviceNoNoticeIsShown)
{
    Plug({{0, kOld}});
    Open();
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Notices, std::vector<std::string>{});
}

TEST_F(ScanCycleTest, NoticeIsShownOnceUntilItChanges)
{
    TestBackend& backend = GiveTestBackend(state_.Program.Backend);
    Plug({{0, kOld}});
    Open();

    backend.NoticeText = "no permission";
    RunScanCycle(view_, state_);
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Notices, std::vector<std::string>{"no permission"}) << "shown although the masks did not change";

    backend.NoticeText = "no USB";
    RunScanCycle(view_, state_);
    backend.NoticeText.clear();
    RunScanCycle(view_, state_);
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Notices, (std::vector<std::string>{"no permission", "no USB", ""})) << "cleared once";
}

// The Windows program's notice of a simulated QORVEL.dll stays above the library's own.
TEST_F(ScanCycleTest, ProgramNoticeComesFirstAndStaysWhileTheLibrarysChanges)
{
    TestBackend& backend = GiveTestBackend(state_.Program.Backend);
    state_.Program.Notice = "simulated boards";
    Open();

    backend.NoticeText = "no USB";
    RunScanCycle(view_, state_);
    backend.NoticeText.clear();
    RunScanCycle(view_, state_);

    EXPECT_EQ(view_.Notices,
              (std::vector<std::string>{"simulated boards", "simulated boards\n\nno USB", "simulated boards"}));
}

TEST_F(ScanCycleTest, StoppedScanLeavesTheNoticeAlone)
{
    TestBackend& backend = GiveTestBackend(state_.Program.Backend);
    Open();
    backend.NoticeText = "no USB";
    view_.Scanning = false;

    RunScanCycle(view_, state_);

    EXPECT_EQ(view_.Notices, std::vector<std::string>{});
}

// Each button carries what --list says of its board, for its tooltip and assistive tools.
TEST_F(ScanCycleTest, EachButtonDescribesItsBoardAsTheListingDoes)
{
    Plug({{0, kOld}, {2, kNew}, {5, kBad}});
    Open();
    std::vector<std::string> descriptions;
    for (const DeviceButton& button : view_.Buttons)
        descriptions.push_back(button.Description);
    EXPECT_EQ(descriptions, (std::vector<std::string>{
                                "index 0 (location unknown): old, product 5107, vendor unknown",
                                "index 2 (location unknown): new, product 5107, vendor unknown",
                                "index 5 (location unknown): corrupted, product 8613, vendor unknown: probe failed "
                                "with status 9",
                            }));
}

TEST_F(ScanCycleTest, TheLightIsNamedInWordsWithItsColour)
{
    Open();
    EXPECT_EQ(view_.LightName, kNoBoardLightName);
    Plug({{3, kOld}});
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.LightName, kReadyLightName);
}

} // namespace
} // namespace window
