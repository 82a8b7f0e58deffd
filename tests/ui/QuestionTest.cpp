// SPDX-License-Identifier: MIT
// The Qt window's question about a board refused as no KV-4810: a standard question box, No the
// default and Escape, and what each answer does to the board.
#include "IDProgram.h"
#include "MainUnit.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedDevices.h"
#include "ScriptedUpdate.h"
#include "TestBackend.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace scripted;

// The reason for refusal that the question is expected to quote for a blank board.
constexpr char kBlank[] = "no boot header (blank)";

struct AnswerCase {
    const char* Name;
    ::Answer Answer;
    bool Places;                         // the library says where boards are, as libusb does
    std::vector<std::uint32_t> BareOnes; // the first is the one updated
    // Whether device 2 ends up with the new product id; this picks the branch of expectations in
    // the test.
    bool Written;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The last two cases differ only in the second bare board. Without places, Yes is enough for a
// lone controller, but with devices 2 and 4 both bare it writes nothing.
const AnswerCase kAnswerCases[] = {
    {"YesWritesIt", Answer::Yes, true, {2}, true},
    {"NoWritesNothing", Answer::No, true, {2}, false},
    {"EscapeIsNo", Answer::Escape, true, {2}, false},
    {"EnterTakesTheDefaultNo", Answer::Enter, true, {2}, false},
    {"YesWithoutPlacesWritesTheOnlyBareController", Answer::Yes, false, {2}, true},
    {"YesWithoutPlacesBesideAnotherBareControllerWritesNothing", Answer::Yes, false, {2, 4}, false},
};

// The cases run through one test body, so a new answer or board arrangement needs only a row in
// the table.
class WindowQuestion : public testing::TestWithParam<AnswerCase> {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }
    WindowUnderTest window_;
};

TEST_P(WindowQuestion, ARefusedBoardIsAskedAboutOnceAndWrittenOnlyOnYes)
{
    const AnswerCase& c = GetParam();
    Program program;
    TestBackend& backend = GiveTestBackend(program.Backend);
    backend.SaysPlaces = c.Places;
    for (const std::uint32_t device : c.BareOnes) {
        ScriptedDevices::Instance().Plug(device, presets::BareBlank());
        // The location is filled in even where SaysPlaces is false, and the question must then
        // leave it out.
        backend.Locations[device] = "bus 1 port " + std::to_string(device);
    }
    TForm1& form = window_.Open(program);
    // Has to exist before the click, since the question is asked and answered while ClickUpdate
    // runs.
    const QuestionAnswerer answerer(c.Answer);

    window_.ClickUpdate();

    ASSERT_EQ(answerer.Asked.size(), 1u);
    const QuestionAnswerer::Question& asked = answerer.Asked[0];
    EXPECT_EQ(asked.Caption, QString::fromLatin1(window::kWriteQuestionCaption));
    // Device 2 is the first one plugged in every case, so the place is either "bus 1 port 2" or
    // empty.
    EXPECT_EQ(asked.Text, QString::fromStdString(window::WriteQuestion(c.Places ? "bus 1 port 2" : "", kBlank)));
    EXPECT_TRUE(asked.NoIsDefault);
    const std::uint16_t eeprom = EepromProductId(ScriptedDevices::Instance().BoardAt(2));
    // 0xFFFF is what the blank EEPROM reads as, so it means the board was left as it was.
    EXPECT_EQ(eeprom, c.Written ? board::kNewProductId : 0xFFFF);
    if (c.Written) {
        EXPECT_EQ(form.BlurbMemo->toPlainText(), AsShown(kUpdatedText));
        EXPECT_EQ(ShownLight(form), Light::Green);
    } else {
        // Counting the writes also catches one that would leave the product id reading 0xFFFF.
        EXPECT_EQ(CountCalls(IsHeaderWrite), 0u);
        EXPECT_EQ(ShownLight(form), Light::Red);
        EXPECT_FALSE(form.BlurbMemo->toPlainText().contains(QStringLiteral("click Update again")));
    }
    // Starts at 1 to skip the board being updated: for {2, 4} it checks device 4, and for a single
    // board it does not run.
    for (std::size_t other = 1; other < c.BareOnes.size(); ++other)
        EXPECT_EQ(EepromProductId(ScriptedDevices::Instance().BoardAt(c.BareOnes[other])), 0xFFFF);
}

// Name becomes part of the test's name, so each must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Answers, WindowQuestion, testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
