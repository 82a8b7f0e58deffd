// SPDX-License-Identifier: MIT
// Runs on a real X server (Xvfb): the user's clicks and keys come from the X test extension
// through xdotool, so they queue up in the window system while the window is blocked, as a
// person's would.
#include "MainUnit.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedUpdate.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace scripted;

constexpr int kPatienceMs = 20000;

// Sends X input to the window through xdotool; returns once the X server has it.
void Xdotool(const TForm1& form, const std::string& actions)
{
    const std::string command = "xdotool " + actions;
    ASSERT_EQ(std::system(command.c_str()), 0) << command << " (window " << form.winId() << ")";
}

std::string PointAt(const TForm1& form, const QWidget& widget)
{
    const QPoint centre = widget.mapTo(&form, widget.rect().center());
    return "mousemove --window " + std::to_string(form.winId()) + " " + std::to_string(centre.x()) + " " +
           std::to_string(centre.y());
}

// Notes when a mouse press reaches one widget.
class PressWatch : public QObject {
public:
    explicit PressWatch(QObject* target) : target_(target) {}
    bool Pressed = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == target_ && event->type() == QEvent::MouseButtonPress)
            Pressed = true;
        return false;
    }

private:
    QObject* target_;
};

struct QueuedInputCase {
    const char* Name;
    const char* During; // xdotool actions while the update blocks, after pointing at Update
};

void PrintTo(const QueuedInputCase& c, std::ostream* os)
{
    *os << c.Name;
}

class QueuedInputTest : public testing::TestWithParam<QueuedInputCase> {
protected:
    void SetUp() override
    {
        ScriptedDevices::Instance().Clear();
        ScriptedDevices::Instance().Plug(2, presets::OldStyle());
    }
    void TearDown() override { window_.Close(); }

    WindowUnderTest window_;
};

TEST_P(QueuedInputTest, InputMadeDuringAnUpdateStartsNoSecondUpdate)
{
    TForm1& form = window_.Open();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    bool sentDuringUpdate = false;
    ScriptedDevices::Instance().Script = [&](const Call& call, std::size_t) -> std::optional<Reply> {
        if (IsHold(call) && !sentDuringUpdate) {
            sentDuringUpdate = true;
            Xdotool(form, PointAt(form, *form.UpdateButton) + " " + GetParam().During);
        }
        return std::nullopt;
    };

    Xdotool(form, PointAt(form, *form.UpdateButton) + " click 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.BlurbMemo->toPlainText() == AsShown(kUpdatedText); }, kPatienceMs));
    ASSERT_TRUE(sentDuringUpdate);

    // X delivers input in order: once a later click on the memo has arrived, everything made
    // during the update has been delivered too. A shortcut presses the button and clicks it a
    // moment later, so that has to be over as well.
    PressWatch memoPressed(form.BlurbMemo->viewport());
    qApp->installEventFilter(&memoPressed);
    Xdotool(form, PointAt(form, *form.BlurbMemo) + " click 1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return memoPressed.Pressed && !form.UpdateButton->isDown(); }, kPatienceMs));
    qApp->removeEventFilter(&memoPressed);

    EXPECT_EQ(CountCalls(IsHold), 1u) << "updates started";
    EXPECT_EQ(form.BlurbMemo->toPlainText(), AsShown(kUpdatedText));
}

// The same input made with the window idle does start an update, so the test above sees input
// that would have counted.
TEST_P(QueuedInputTest, InputMadeWhileIdleStartsAnUpdate)
{
    TForm1& form = window_.Open();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.UpdateButton->setFocus();

    Xdotool(form, PointAt(form, *form.UpdateButton) + " " + GetParam().During);

    EXPECT_TRUE(QTest::qWaitFor([&] { return form.BlurbMemo->toPlainText() == AsShown(kUpdatedText); }, kPatienceMs));
    EXPECT_GE(CountCalls(IsHold), 1u);
}

const QueuedInputCase kQueuedInputCases[] = {
    {"OneClick", "click 1"},
    {"DoubleClick", "click --repeat 2 --delay 40 1"},
    {"AltU", "key alt+u"},
    {"SpaceOnTheFocusedButton", "key space"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, QueuedInputTest, testing::ValuesIn(kQueuedInputCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
