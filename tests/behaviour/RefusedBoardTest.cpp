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
        ScriptedDevices::Instance().Clear();
        backend_ = &GiveTestBackend(state_.Program.Backend);
    }

    // With places, as the libusb library gives them; without, as the maker's DLL.
    void WithPlaces() { backend_->SaysPlaces = true; }

    void PlugAt(std::uint32_t device, scripted::Board board, std::string location)
    {
        ScriptedDevices::Instance().Plug(device, std::move(board));
        backend_->Locations[device] = std::move(location);
    }

    void Open() { StartScanning(view_, state_); }

    std::uint16_t EepromOf(std::uint32_t device)
    {
        return EepromProductId(ScriptedDevices::Instance().BoardAt(device));
    }

    RecordingView view_;
    WindowState state_;
    TestBackend* backend_ = nullptr;
};

TEST_F(RefusedBoardTest, TheRefusalSaysTheBoardWasNotWrittenAndWhyThenAsksOnce)
{
    WithPlaces();
    PlugAt(2, presets::BareBlank(), "bus 1 port 2");
    Open();
    ASSERT_EQ(view_.Captions(), std::vector<std::string>{"??? @&2"});
    view_.Answers = {false};

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(view_.Questions, std::vector<std::string>{std::string(kWriteQuestionCaption) + ": " +
                                                        WriteQuestion("bus 1 port 2", kBlank)});
    EXPECT_EQ(view_.Showing, (Shown{NotWrittenText(kBlank), Light::Red}));
    EXPECT_EQ(view_.Showing.Text.find("click Update again"), std::string::npos);
    EXPECT_EQ(CountCalls(IsHeaderWrite), 0u);
    EXPECT_EQ(EepromOf(2), 0xFFFF);
    EXPECT_EQ(backend_->Confirmed, std::vector<std::uint32_t>{});
    // The refusal is on screen when the question comes.
    const auto ask = std::find(view_.Log.begin(), view_.Log.end(), "ask");
    ASSERT_NE(ask, view_.Log.end());
    EXPECT_EQ(*std::prev(ask), "repaint");
    EXPECT_EQ(view_.Notices, std::vector<std::string>{NotWrittenNotice(2, kBlank, "kv4810-idupdate")})
        << "the notice stays after No";
    EXPECT_EQ(state_.SelectedIndex, 0);
}

// The notice gives the command of the program that shows it: the demo's users run the demo.
TEST_F(RefusedBoardTest, TheNoticeNamesTheProgramItIsShownBy)
{
    WithPlaces();
    state_.Program.Name = "kv4810-idupdate-demo";
    PlugAt(2, presets::BareBlank(), "bus 1 port 2");
    Open();
    view_.Answers = {false};

    RunUpdateCommand(view_, state_);

    ASSERT_EQ(view_.Notices.size(), 1u);
    EXPECT_NE(view_.Notices[0].find("kv4810-idupdate-demo --list gives the command"), std::string::npos)
        << view_.Notices[0];
}

TEST_F(RefusedBoardTest, QuestionNamesThePlaceOrSaysItHoldsOnlyWhileNoOtherBoardReportsItsProduct)
{
    WithPlaces();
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
    const char* Name;
    bool Places;
    std::vector<std::uint32_t> BareControllers; // the first is the one updated
    bool Written;
};

void PrintTo(const YesCase& c, std::ostream* os)
{
    *os << c.Name;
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
    if (c.Places)
        WithPlaces();
    for (const std::uint32_t device : c.BareControllers)
        PlugAt(device, presets::BareBlank(), "bus 1 port " + std::to_string(device));
    Open();
    view_.Answers = {true};

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(view_.Questions.size(), 1u);
    const std::uint32_t device = c.BareControllers.front();
    if (c.Written) {
        EXPECT_EQ(EepromOf(device), board::kNewProductId);
        EXPECT_EQ(backend_->Confirmed, std::vector<std::uint32_t>{device});
        EXPECT_EQ(view_.Showing, (Shown{kUpdatedText, Light::Green}));
        EXPECT_EQ(view_.Captions().front(), "New @&" + std::to_string(device));
        EXPECT_EQ(state_.ShownNotice, "") << "no notice of a refusal once the board is written";
    } else {
        EXPECT_EQ(EepromOf(device), 0xFFFF);
        EXPECT_EQ(CountCalls(IsHeaderWrite), 0u);
        EXPECT_EQ(backend_->Confirmed, std::vector<std::uint32_t>{});
        EXPECT_EQ(view_.Showing, (Shown{NotConfirmedText(""), Light::Red}));
    }
    for (std::size_t other = 1; other < c.BareControllers.size(); ++other)
        EXPECT_EQ(EepromOf(c.BareControllers[other]), 0xFFFF) << "another bare controller is never written";
}

INSTANTIATE_TEST_SUITE_P(Cases, YesTest, testing::ValuesIn(kYesCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Moves the board at index 2 to another port while the question is up.
class MovingView : public RecordingView {
public:
    explicit MovingView(TestBackend& backend) : backend_(backend) {}
    bool AskYesNo(std::string_view caption, std::string_view question) override
    {
        backend_.Locations[2] = "bus 3 port 1";
        return RecordingView::AskYesNo(caption, question);
    }

private:
    TestBackend& backend_;
};

TEST_F(RefusedBoardTest, AYesForABoardThatMovedMeanwhileWritesNothing)
{
    WithPlaces();
    PlugAt(2, presets::BareBlank(), "bus 1 port 2");
    MovingView moving(*backend_);
    moving.Answers = {true};
    StartScanning(moving, state_);

    RunUpdateCommand(moving, state_);

    EXPECT_EQ(CountCalls(IsHeaderWrite), 0u);
    EXPECT_EQ(moving.Showing, (Shown{NotConfirmedText("bus 1 port 2"), Light::Red}));
}

TEST_F(RefusedBoardTest, ABoardWithAKv4810IdentityIsWrittenWithoutAQuestion)
{
    WithPlaces();
    scripted::Board wiped = presets::BareBlank();
    SetEepromProductId(wiped, board::kOldProductId);
    wiped.Eeprom[0] = 0x00;
    PlugAt(2, wiped, "bus 1 port 2");
    Open();

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(view_.Questions, std::vector<std::string>{});
    EXPECT_EQ(EepromOf(2), board::kNewProductId);
}

} // namespace
} // namespace window
