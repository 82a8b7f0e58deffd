// SPDX-License-Identifier: MIT
#include "IDProgram.h"
#include "MainUnit.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedDevices.h"
#include "ScriptedUpdate.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace {

using namespace scripted;

// What the window shows: the memo's text under a light.
struct Display {
    QString text;
    Light light;
    bool operator==(const Display&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Display& d)
{
    return os << '"' << d.text.toStdString() << "\" light " << d.light;
}

// Remembers what the window showed when it was last painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<Display()> shown) : shown_(std::move(shown)) {}

    // What the last paint since the previous call showed; nothing when none came.
    std::optional<Display> takeLastPaint() { return std::exchange(lastPaint_, std::nullopt); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            lastPaint_ = shown_();
        return false;
    }

private:
    std::function<Display()> shown_;
    std::optional<Display> lastPaint_;
};

class UpdateCommandTest : public testing::Test {
protected:
    void SetUp() override { ScriptedDevices::instance().clear(); }
    void TearDown() override { window.close(); }

    TForm1& open()
    {
        TForm1& form = window.open();
        form.installEventFilter(&paints);
        return form;
    }

    Display display() { return {window.form().BlurbMemo->toPlainText(), ShownLight(window.form())}; }

    // Fails the attempts as listed and records what the window was last painted with before
    // each attempt began and before the wipe.
    void script(std::vector<std::optional<Fault>> attempts)
    {
        paints.takeLastPaint();
        ScriptedDevices::instance().script =
            failAttempts(std::move(attempts), [this](const Call&) { seen.push_back(paints.takeLastPaint()); });
    }

    WindowUnderTest window;
    PaintWatch paints{[this] { return display(); }};
    std::vector<std::optional<Display>> seen;
};

// The rules' update command and its texts are tested over a recording view (tests/behaviour);
// these cases check what the Qt window makes of them: the click that starts it, the memo and
// light each step shows, each painted before the next library call, and the board it takes
// from the selected button.

TEST_F(UpdateCommandTest, ClickOnUpdateShowsTheSuccessUnderGreenAndRestartsTheScan)
{
    ScriptedDevices::instance().plug(2, presets::oldStyle());
    TForm1& f = open();
    const QPointer<QPushButton> before = DeviceButtons[0];
    script({std::nullopt});

    window.clickUpdate();

    EXPECT_EQ(seen, (std::vector<std::optional<Display>>{Display{AsShown(kUpdatingText), Light::Blue}}));
    EXPECT_EQ(display(), (Display{AsShown(kUpdatedText), Light::Green}));
    EXPECT_EQ(f.BlurbMemo->document()->blockCount(), 3) << "the text's CR LF pairs are line breaks";
    EXPECT_TRUE(f.ScanTime->isActive());
    EXPECT_TRUE(before.isNull()) << "the closing scan rebuilt the buttons";
    EXPECT_EQ(eepromProductId(ScriptedDevices::instance().board(2)), board::kNewProductId);
}

TEST_F(UpdateCommandTest, EachStepIsPaintedBeforeTheNextCallAndTheErrorUnderRed)
{
    ScriptedDevices::instance().plug(6, presets::oldStyle());
    TForm1& f = open();
    script({Fault{isHeaderWrite, Reply{5}}, Fault{isHeaderWrite, Reply{5}}});

    f.UpdateButtonClick();

    const Display error{AsShown(UpdateFailureText({UpdateStage::HeaderWrite, 5}).c_str()), Light::Red};
    // The last moment is taken as the wipe goes out.
    EXPECT_EQ(seen, (std::vector<std::optional<Display>>{Display{AsShown(kUpdatingText), Light::Blue},
                                                         Display{AsShown(kRetryingText), Light::Blue}, error}));
    EXPECT_EQ(display(), error);
}

TEST_F(UpdateCommandTest, UpdatesTheBoardOfTheSelectedButton)
{
    ScriptedDevices::instance().plug(3, presets::oldStyle());
    ScriptedDevices::instance().plug(5, presets::oldStyle());
    TForm1& f = open();
    f.DeviceButtonClick(DeviceButtons[1]);
    script({Fault{isHeaderWrite, Reply{5}}, Fault{isHeaderWrite, Reply{5}}});

    f.UpdateButtonClick();

    std::set<std::uint32_t> written;
    for (const Call& call : ScriptedDevices::instance().calls())
        if (call.op == Op::VendorWrite)
            written.insert(call.device);
    EXPECT_EQ(written, std::set<std::uint32_t>{5});
    EXPECT_EQ(countCalls(isWipe), 1u);
}

} // namespace
