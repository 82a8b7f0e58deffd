// SPDX-License-Identifier: MIT
// A board refused as no KV-4810 gets the question whether it is one; Yes writes it as --force
// does, where the answer can be taken for that board.
#include "RecordingView.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedUpdate.h"
#include "TestBackend.h"
#include "WindowRules.h"
#include "WindowTextsCore.h"

#include <gtest/gtest.h>

#include <string>

namespace window {
namespace {

using namespace scripted;

constexpr char kBlank[] = "no boot header (blank)";

class RefusedBoardTest : public testing::Test {
protected:
    void SetUp() override
    {
        ScriptedDevices::instance().clear();
        backend = &GiveTestBackend(state.Program.Backend);
    }

    // With places, as the libusb library gives them; without, as the maker's DLL.
    void withPlaces() { backend->saysPlaces = true; }

    void plugAt(std::uint32_t device, scripted::Board board, std::string location)
    {
        ScriptedDevices::instance().plug(device, std::move(board));
        backend->locations[device] = std::move(location);
    }

    void open() { StartScanning(view, state); }

    std::uint16_t eepromOf(std::uint32_t device) { return eepromProductId(ScriptedDevices::instance().board(device)); }

    RecordingView view;
    WindowState state;
    TestBackend* backend = nullptr;
};

TEST_F(RefusedBoardTest, TheRefusalSaysTheBoardWasNotWrittenAndWhyThenAsksOnce)
{
    withPlaces();
    plugAt(2, presets::bareBlank(), "bus 1 port 2");
    open();
    ASSERT_EQ(view.captions(), std::vector<std::string>{"??? @&2"});
    view.answers = {false};

    RunUpdateCommand(view, state);

    EXPECT_EQ(view.questions, std::vector<std::string>{std::string(kWriteQuestionCaption) + ": " +
                                                       WriteQuestion("bus 1 port 2", kBlank)});
    EXPECT_EQ(view.shown, (Shown{NotWrittenText(kBlank), Light::Red}));
    EXPECT_EQ(view.shown.text.find("click Update again"), std::string::npos);
    EXPECT_EQ(countCalls(isHeaderWrite), 0u);
    EXPECT_EQ(eepromOf(2), 0xFFFF);
    EXPECT_EQ(backend->confirmed, std::vector<std::uint32_t>{});
    // The refusal is on screen when the question comes.
    const auto ask = std::find(view.log.begin(), view.log.end(), "ask");
    ASSERT_NE(ask, view.log.end());
    EXPECT_EQ(*std::prev(ask), "repaint");
    EXPECT_EQ(view.notices, std::vector<std::string>{NotWrittenNotice(2, kBlank, "kv4810-idupdate")})
        << "the notice stays after No";
    EXPECT_EQ(state.SelectedIndex, 0);
}

// The notice gives the command of the program that shows it: the demo's users run the demo.
TEST_F(RefusedBoardTest, TheNoticeNamesTheProgramItIsShownBy)
{
    withPlaces();
    state.Program.Name = "kv4810-idupdate-demo";
    plugAt(2, presets::bareBlank(), "bus 1 port 2");
    open();
    view.answers = {false};

    RunUpdateCommand(view, state);

    ASSERT_EQ(view.notices.size(), 1u);
    EXPECT_NE(view.notices[0].find("kv4810-idupdate-demo --list gives the command"), std::string::npos)
        << view.notices[0];
}

TEST_F(RefusedBoardTest, QuestionNamesThePlaceOrSaysItHoldsOnlyWhileNoOtherBoardReportsItsProduct)
{
    withPlaces();
    EXPECT_NE(WriteQuestion("bus 1 port 2", kBlank).find("The board at bus 1 port 2 was not written"),
              std::string::npos);
    const std::string withoutPlaces = WriteQuestion("", kBlank);
    EXPECT_NE(withoutPlaces.find("only while no other board plugged in reports the same product ID"),
              std::string::npos);
    for (const std::string& question : {WriteQuestion("bus 1 port 2", kBlank), withoutPlaces}) {
        EXPECT_NE(question.find(std::string("its EEPROM holds ") + kBlank), std::string::npos);
        EXPECT_NE(question.find("another product must not be written"), std::string::npos);
        EXPECT_NE(question.find("Is it a KV-4810 that should get the new identity?"), std::string::npos);
    }
}

// Where the answer Yes is taken: the boards plugged in, and whether the library gives places.
struct YesCase {
    const char* name;
    bool places;
    std::vector<std::uint32_t> bareControllers; // the first is the one updated
    bool written;
};

void PrintTo(const YesCase& c, std::ostream* os)
{
    *os << c.name;
}

const YesCase kYesCases[] = {
    {"NamedByItsPlace", true, {2}, true},
    {"NamedByItsPlaceBesideAnotherBareController", true, {2, 4}, true},
    {"OnlyBareControllerWithoutPlaces", false, {2}, true},
    {"AnotherBareControllerWithoutPlaces", false, {2, 4}, false},
};

class YesTest : public RefusedBoardTest, public testing::WithParamInterface<YesCase> {};

TEST_P(YesTest, WritesTheBoardAsForceDoesWhereTheAnswerCanBeTakenForIt)
{
    const YesCase& c = GetParam();
    if (c.places)
        withPlaces();
    for (const std::uint32_t device : c.bareControllers)
        plugAt(device, presets::bareBlank(), "bus 1 port " + std::to_string(device));
    open();
    view.answers = {true};

    RunUpdateCommand(view, state);

    EXPECT_EQ(view.questions.size(), 1u);
    const std::uint32_t device = c.bareControllers.front();
    if (c.written) {
        EXPECT_EQ(eepromOf(device), board::kNewProductId);
        EXPECT_EQ(backend->confirmed, std::vector<std::uint32_t>{device});
        EXPECT_EQ(view.shown, (Shown{kUpdatedText, Light::Green}));
        EXPECT_EQ(view.captions().front(), "New @&" + std::to_string(device));
        EXPECT_EQ(state.ShownNotice, "") << "no notice of a refusal once the board is written";
    } else {
        EXPECT_EQ(eepromOf(device), 0xFFFF);
        EXPECT_EQ(countCalls(isHeaderWrite), 0u);
        EXPECT_EQ(backend->confirmed, std::vector<std::uint32_t>{});
        EXPECT_EQ(view.shown, (Shown{NotConfirmedText(""), Light::Red}));
    }
    for (std::size_t other = 1; other < c.bareControllers.size(); ++other)
        EXPECT_EQ(eepromOf(c.bareControllers[other]), 0xFFFF) << "another bare controller is never written";
}

INSTANTIATE_TEST_SUITE_P(Cases, YesTest, testing::ValuesIn(kYesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Moves the board at index 2 to another port while the question is up.
class MovingView : public RecordingView {
public:
    explicit MovingView(TestBackend& backend) : backend_(backend) {}
    bool AskYesNo(std::string_view caption, std::string_view question) override
    {
        backend_.locations[2] = "bus 3 port 1";
        return RecordingView::AskYesNo(caption, question);
    }

private:
    TestBackend& backend_;
};

TEST_F(RefusedBoardTest, AYesForABoardThatMovedMeanwhileWritesNothing)
{
    withPlaces();
    plugAt(2, presets::bareBlank(), "bus 1 port 2");
    MovingView moving(*backend);
    moving.answers = {true};
    StartScanning(moving, state);

    RunUpdateCommand(moving, state);

    EXPECT_EQ(countCalls(isHeaderWrite), 0u);
    EXPECT_EQ(moving.shown, (Shown{NotConfirmedText("bus 1 port 2"), Light::Red}));
}

TEST_F(RefusedBoardTest, ABoardWithAKv4810IdentityIsWrittenWithoutAQuestion)
{
    withPlaces();
    scripted::Board wiped = presets::bareBlank();
    setEepromProductId(wiped, board::kOldProductId);
    wiped.eeprom[0] = 0x00;
    plugAt(2, wiped, "bus 1 port 2");
    open();

    RunUpdateCommand(view, state);

    EXPECT_EQ(view.questions, std::vector<std::string>{});
    EXPECT_EQ(eepromOf(2), board::kNewProductId);
}

} // namespace
} // namespace window
