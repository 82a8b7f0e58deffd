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
    std::uint32_t device;
    scripted::Board (*make)();
};

const auto Old = presets::oldStyle;
const auto New = presets::newStyle;
const auto Bad = presets::corrupted;

class ScanCycleTest : public testing::Test {
protected:
    void SetUp() override { ScriptedDevices::instance().clear(); }

    void plug(const std::vector<Plugged>& boards)
    {
        for (const Plugged& b : boards)
            ScriptedDevices::instance().plug(b.device, b.make());
    }

    // What the front end does when its window opens.
    void open() { StartScanning(view, state); }
    RecordingView view;
    WindowState state;
};

struct RebuildCase {
    const char* name;
    std::vector<Plugged> boards;
    std::vector<std::string> captions;
    std::int32_t selected;
    const char* label;
    Light light;
    const char* text;
};

void PrintTo(const RebuildCase& c, std::ostream* os)
{
    *os << c.name;
}

const RebuildCase kRebuildCases[] = {
    {"NoBoard", {}, {}, -1, "None Detected", Light::Red, kNoBoardText},
    {"OneOld", {{3, Old}}, {"Old @&3"}, 0, "Detected", Light::Green, kOldBoardText},
    {"OldAtNine", {{9, Old}}, {"Old @&9"}, 0, "Detected", Light::Green, kOldBoardText},
    {"OldAtTen", {{10, Old}}, {"Old @10"}, 0, "Detected", Light::Green, kOldBoardText},
    {"TwoDigitOld", {{12, Old}}, {"Old @12"}, 0, "Detected", Light::Green, kOldBoardText},
    {"TwoDigitCorrupt", {{12, Bad}}, {"??? @12"}, 0, "Detected", Light::Green, kCorruptBoardText},
    {"HighestIndex", {{31, New}}, {"New @31"}, 0, "Detected", Light::Green, kNewBoardsOnlyText},
    {"OnlyNew", {{0, New}, {12, New}}, {"New @&0", "New @12"}, 0, "Detected", Light::Green, kNewBoardsOnlyText},
    {"OnlyCorrupt", {{31, Bad}}, {"??? @31"}, 0, "Detected", Light::Green, kCorruptBoardText},
    {"NewThenOld", {{2, New}, {5, Old}}, {"New @&2", "Old @&5"}, 1, "Detected", Light::Green, kOldBoardText},
    {"FirstOfTwoOld", {{4, Old}, {6, Old}}, {"Old @&4", "Old @&6"}, 0, "Detected", Light::Green, kOldBoardText},
    {"TwoCorrupt", {{0, Bad}, {7, Bad}}, {"??? @&0", "??? @&7"}, 0, "Detected", Light::Green, kCorruptBoardText},
    {"CorruptThenOld", {{1, Bad}, {4, Old}}, {"??? @&1", "Old @&4"}, 1, "Detected", Light::Green, kCorruptBoardText},
    {"OneOfEachClass",
     {{0, Old}, {2, New}, {5, Bad}},
     {"Old @&0", "New @&2", "??? @&5"},
     0,
     "Detected",
     Light::Green,
     kCorruptBoardText},
    {"CorruptWinsTheText",
     {{1, Bad}, {4, New}, {20, Old}},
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
    plug(c.boards);

    open();

    EXPECT_EQ(view.captions(), c.captions);
    for (std::size_t j = 0; j < c.boards.size() && j < view.buttons.size(); ++j)
        EXPECT_EQ(view.buttons[j].Device, c.boards[j].device) << "button " << j;
    EXPECT_EQ(state.SelectedIndex, c.selected);
    EXPECT_EQ(view.boldPositions(),
              c.selected == -1 ? std::vector<std::size_t>{} : std::vector<std::size_t>{std::size_t(c.selected)});
    EXPECT_EQ(view.label, c.label);
    EXPECT_EQ(view.updateEnabled, c.selected != -1);
    EXPECT_EQ(view.shown, (Shown{c.text, c.light}));
}

INSTANTIATE_TEST_SUITE_P(Masks, RebuildTest, testing::ValuesIn(kRebuildCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanCycleTest, RemembersTheMasksOfTheRebuild)
{
    plug({{1, Bad}, {4, New}, {20, Old}});
    open();
    EXPECT_EQ(state.LastOldMask, 1u << 20);
    EXPECT_EQ(state.LastNewMask, 1u << 4);
    EXPECT_EQ(state.LastCorruptMask, 1u << 1);
}

TEST_F(ScanCycleTest, StartingTurnsTheTimerOnAndRebuildsAtOnceWhateverTheLastMasks)
{
    plug({{3, Old}});
    view.scanRunning = false;
    state.LastOldMask = 1u << 3; // what a scan finds now: without the forced rebuild nothing would show
    open();
    EXPECT_TRUE(view.scanRunning);
    EXPECT_EQ(view.log, (std::vector<std::string>{"scan on", "rebuild"}));
    EXPECT_EQ(view.captions(), std::vector<std::string>{"Old @&3"});
    EXPECT_EQ(view.shown, (Shown{kOldBoardText, Light::Green}));
}

TEST_F(ScanCycleTest, UnchangedScanLeavesListSelectionAndTextAlone)
{
    plug({{1, Old}, {2, Old}, {3, New}});
    open();
    SelectDeviceButton(view, state, 2);
    view.shown.text = "left alone";
    view.log.clear();

    for (int cycle = 0; cycle < 3; ++cycle)
        RunScanCycle(view, state);

    EXPECT_EQ(view.log, std::vector<std::string>{}) << "no rebuild";
    EXPECT_EQ(state.SelectedIndex, 2);
    EXPECT_EQ(view.boldPositions(), std::vector<std::size_t>{2});
    EXPECT_EQ(view.shown.text, "left alone");
}

TEST_F(ScanCycleTest, ChangedClassRebuildsAndSelectsAfresh)
{
    plug({{1, Old}, {2, Old}});
    open();
    SelectDeviceButton(view, state, 1);

    ScriptedDevices::instance().plug(1, New());
    RunScanCycle(view, state);

    EXPECT_EQ(view.captions(), (std::vector<std::string>{"New @&1", "Old @&2"}));
    EXPECT_EQ(state.SelectedIndex, 1);
    EXPECT_EQ(view.boldPositions(), std::vector<std::size_t>{1});
    EXPECT_EQ(view.shown, (Shown{kOldBoardText, Light::Green}));
}

TEST_F(ScanCycleTest, KeptBlurbSurvivesOneRebuildOnly)
{
    plug({{0, Old}});
    open();
    view.shown = {"result of the update", Light::Red};
    state.KeepBlurb = true;
    ForceRebuild(state);

    RunScanCycle(view, state);
    EXPECT_EQ(view.shown, (Shown{"result of the update", Light::Red}));
    EXPECT_EQ(view.captions(), std::vector<std::string>{"Old @&0"}) << "the list is rebuilt all the same";
    EXPECT_FALSE(state.KeepBlurb);

    ScriptedDevices::instance().unplug(0);
    RunScanCycle(view, state);
    EXPECT_EQ(view.shown, (Shown{kNoBoardText, Light::Red}));
}

TEST_F(ScanCycleTest, StoppedScanAsksTheLibraryNothing)
{
    plug({{4, Old}});
    open();
    view.scanRunning = false;
    ScriptedDevices::instance().plug(5, Bad());
    const std::size_t calls = ScriptedDevices::instance().calls().size();

    RunScanCycle(view, state);

    EXPECT_EQ(ScriptedDevices::instance().calls().size(), calls);
    EXPECT_EQ(view.captions(), std::vector<std::string>{"Old @&4"});
}

TEST_F(ScanCycleTest, ChosenButtonIsTheOnlyBoldOneAndUpdateTakesTheFocus)
{
    plug({{0, Bad}, {3, Old}, {9, New}});
    open();
    const Shown before = view.shown;

    SelectDeviceButton(view, state, 2);

    EXPECT_EQ(state.SelectedIndex, 2);
    EXPECT_EQ(view.boldPositions(), std::vector<std::size_t>{2});
    EXPECT_TRUE(view.updateFocused);
    EXPECT_EQ(view.shown, before);
}

TEST_F(ScanCycleTest, ChoosingPastTheLastButtonKeepsTheSelectionButUnboldsAll)
{
    plug({{0, Old}, {1, Old}});
    open();

    SelectDeviceButton(view, state, 2);

    EXPECT_EQ(state.SelectedIndex, 0);
    EXPECT_EQ(view.boldPositions(), std::vector<std::size_t>{});
    EXPECT_TRUE(view.updateFocused);
}

TEST_F(ScanCycleTest, WithoutAdviceNoNoticeIsShown)
{
    plug({{0, Old}});
    open();
    RunScanCycle(view, state);
    EXPECT_EQ(view.notices, std::vector<std::string>{});
}

TEST_F(ScanCycleTest, NoticeIsShownOnceUntilItChanges)
{
    TestBackend& backend = GiveTestBackend(state.Program.Backend);
    plug({{0, Old}});
    open();

    backend.notice = "no permission";
    RunScanCycle(view, state);
    RunScanCycle(view, state);
    EXPECT_EQ(view.notices, std::vector<std::string>{"no permission"}) << "shown although the masks did not change";

    backend.notice = "no USB";
    RunScanCycle(view, state);
    backend.notice.clear();
    RunScanCycle(view, state);
    RunScanCycle(view, state);
    EXPECT_EQ(view.notices, (std::vector<std::string>{"no permission", "no USB", ""})) << "cleared once";
}

// The Windows program's notice of a simulated QORVEL.dll stays above the library's own.
TEST_F(ScanCycleTest, ProgramNoticeComesFirstAndStaysWhileTheLibrarysChanges)
{
    TestBackend& backend = GiveTestBackend(state.Program.Backend);
    state.Program.Notice = "simulated boards";
    open();

    backend.notice = "no USB";
    RunScanCycle(view, state);
    backend.notice.clear();
    RunScanCycle(view, state);

    EXPECT_EQ(view.notices,
              (std::vector<std::string>{"simulated boards", "simulated boards\n\nno USB", "simulated boards"}));
}

TEST_F(ScanCycleTest, StoppedScanLeavesTheNoticeAlone)
{
    TestBackend& backend = GiveTestBackend(state.Program.Backend);
    open();
    backend.notice = "no USB";
    view.scanRunning = false;

    RunScanCycle(view, state);

    EXPECT_EQ(view.notices, std::vector<std::string>{});
}

// Each button carries what --list says of its board, for its tooltip and assistive tools.
TEST_F(ScanCycleTest, EachButtonDescribesItsBoardAsTheListingDoes)
{
    plug({{0, Old}, {2, New}, {5, Bad}});
    open();
    std::vector<std::string> descriptions;
    for (const DeviceButton& button : view.buttons)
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
    open();
    EXPECT_EQ(view.lightName, kNoBoardLightName);
    plug({{3, Old}});
    RunScanCycle(view, state);
    EXPECT_EQ(view.lightName, kReadyLightName);
}

} // namespace
} // namespace window
