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

constexpr char kBlank[] = "no boot header (blank)";

struct AnswerCase {
    const char* name;
    Answer answer;
    bool places;                         // the library says where boards are, as libusb does
    std::vector<std::uint32_t> bareOnes; // the first is the one updated
    bool written;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

const AnswerCase kAnswerCases[] = {
    {"YesWritesIt", Answer::Yes, true, {2}, true},
    {"NoWritesNothing", Answer::No, true, {2}, false},
    {"EscapeIsNo", Answer::Escape, true, {2}, false},
    {"EnterTakesTheDefaultNo", Answer::Enter, true, {2}, false},
    {"YesWithoutPlacesWritesTheOnlyBareController", Answer::Yes, false, {2}, true},
    {"YesWithoutPlacesBesideAnotherBareControllerWritesNothing", Answer::Yes, false, {2, 4}, false},
};

class WindowQuestion : public testing::TestWithParam<AnswerCase> {
protected:
    void SetUp() override { ScriptedDevices::instance().clear(); }
    WindowUnderTest window;
};

TEST_P(WindowQuestion, ARefusedBoardIsAskedAboutOnceAndWrittenOnlyOnYes)
{
    const AnswerCase& c = GetParam();
    Program program;
    TestBackend& backend = GiveTestBackend(program.Backend);
    backend.saysPlaces = c.places;
    for (const std::uint32_t device : c.bareOnes) {
        ScriptedDevices::instance().plug(device, presets::bareBlank());
        backend.locations[device] = "bus 1 port " + std::to_string(device);
    }
    TForm1& form = window.open(program);
    const QuestionAnswerer answerer(c.answer);

    window.clickUpdate();

    ASSERT_EQ(answerer.asked.size(), 1u);
    const QuestionAnswerer::Asked& asked = answerer.asked[0];
    EXPECT_EQ(asked.caption, QString::fromLatin1(window::kWriteQuestionCaption));
    EXPECT_EQ(asked.text, QString::fromStdString(window::WriteQuestion(c.places ? "bus 1 port 2" : "", kBlank)));
    EXPECT_TRUE(asked.noIsDefault);
    const std::uint16_t eeprom = eepromProductId(ScriptedDevices::instance().board(2));
    EXPECT_EQ(eeprom, c.written ? board::kNewProductId : 0xFFFF);
    if (c.written) {
        EXPECT_EQ(form.BlurbMemo->toPlainText(), AsShown(kUpdatedText));
        EXPECT_EQ(ShownLight(form), Light::Green);
    } else {
        EXPECT_EQ(countCalls(isHeaderWrite), 0u);
        EXPECT_EQ(ShownLight(form), Light::Red);
        EXPECT_FALSE(form.BlurbMemo->toPlainText().contains(QStringLiteral("click Update again")));
    }
    for (std::size_t other = 1; other < c.bareOnes.size(); ++other)
        EXPECT_EQ(eepromProductId(ScriptedDevices::instance().board(c.bareOnes[other])), 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowQuestion, testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
