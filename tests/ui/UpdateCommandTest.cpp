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
    QString Text;
    ::Light Light;
    bool operator==(const Display&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Display& d)
{
    return os << '"' << d.Text.toStdString() << "\" light " << d.Light;
}

// Remembers what the window showed when it was last painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<Display()> shown) : shown_(std::move(shown)) {}

    // What the last paint since the previous call showed; nothing when none came.
    std::optional<Display> TakeLastPaint() { return std::exchange(lastPaint_, std::nullopt); }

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
    void SetUp() override { ScriptedDevices::Instance().Clear(); }
    void TearDown() override { window_.Close(); }

    TForm1& Open()
    {
        TForm1& form = window_.Open();
        form.installEventFilter(&paints_);
        return form;
    }

    Display Displayed() { return {window_.Form().BlurbMemo->toPlainText(), ShownLight(window_.Form())}; }

    // Fails the attempts as listed and records what the window was last painted with before
    // each attempt began and before the wipe.
    void Script(std::vector<std::optional<Fault>> attempts)
    {
        paints_.TakeLastPaint();
        ScriptedDevices::Instance().Script =
            FailAttempts(std::move(attempts), [this](const Call&) { seen_.push_back(paints_.TakeLastPaint()); });
    }

    WindowUnderTest window_;
    PaintWatch paints_{[this] { return Displayed(); }};
    std::vector<std::optional<Display>> seen_;
};

// The rules' update command and its texts are tested over a recording view (tests/behaviour);
// these cases check what the Qt window makes of them: the click that starts it, the memo and
// light each step shows, each painted before the next library call, and the board it takes
// from the selected button.

TEST_F(UpdateCommandTest, ClickOnUpdateShowsTheSuccessUnderGreenAndRestartsTheScan)
{
    ScriptedDevices::Instance().Plug(2, presets::OldStyle());
    TForm1& f = Open();
    const QPointer<QPushButton> before = DeviceButtons[0];
    Script({std::nullopt});

    window_.ClickUpdate();

    EXPECT_EQ(seen_, (std::vector<std::optional<Display>>{Display{AsShown(kUpdatingText), Light::Blue}}));
    EXPECT_EQ(Displayed(), (Display{AsShown(kUpdatedText), Light::Green}));
    EXPECT_EQ(f.BlurbMemo->document()->blockCount(), 3) << "the text's CR LF pairs are line breaks";
    EXPECT_TRUE(f.ScanTime->isActive());
    EXPECT_TRUE(before.isNull()) << "the closing scan rebuilt the buttons";
    EXPECT_EQ(EepromProductId(ScriptedDevices::Instance().BoardAt(2)), board::kNewProductId);
}

TEST_F(UpdateCommandTest, EachStepIsPaintedBeforeTheNextCallAndTheErrorUnderRed)
{
    ScriptedDevices::Instance().Plug(6, presets::OldStyle());
    TForm1& f = Open();
    Script({Fault{IsHeaderWrite, Reply{5}}, Fault{IsHeaderWrite, Reply{5}}});

    f.UpdateButtonClick();

    const Display error{AsShown(UpdateFailureText({UpdateStage::HeaderWrite, 5}).c_str()), Light::Red};
    // The last moment is taken as the wipe goes out.
    EXPECT_EQ(seen_, (std::vector<std::optional<Display>>{Display{AsShown(kUpdatingText), Light::Blue},
                                                          Display{AsShown(kRetryingText), Light::Blue}, error}));
    EXPECT_EQ(Displayed(), error);
}

TEST_F(UpdateCommandTest, UpdatesTheBoardOfTheSelectedButton)
{
    ScriptedDevices::Instance().Plug(3, presets::OldStyle());
    ScriptedDevices::Instance().Plug(5, presets::OldStyle());
    TForm1& f = Open();
    f.DeviceButtonClick(DeviceButtons[1]);
    Script({Fault{IsHeaderWrite, Reply{5}}, Fault{IsHeaderWrite, Reply{5}}});

    f.UpdateButtonClick();

    std::set<std::uint32_t> written;
    for (const Call& call : ScriptedDevices::Instance().Calls())
        if (call.Op == Op::VendorWrite)
            written.insert(call.Device);
    EXPECT_EQ(written, std::set<std::uint32_t>{5});
    EXPECT_EQ(CountCalls(IsWipe), 1u);
}

} // namespace
