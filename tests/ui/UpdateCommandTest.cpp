// SPDX-License-Identifier: MIT
#include "ScriptedBoardPresets.h"
#include "IDProgram.h"
#include "MainUnit.h"
#include "ScriptedDevices.h"
#include "ScriptedUpdate.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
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

const QString kUpdated = QStringLiteral("The board's ID has been updated!\n\nUnplug it and plug it back in to allow Windows to detect it.");
const QString kGuidance = QStringLiteral("; click Update again to retry, or contact the factory for assistance.");

TEST_F(UpdateCommandTest, FirstAttemptSucceeds)
{
    ScriptedDevices::instance().plug(2, presets::oldStyle());
    TForm1& f = open();
    script({std::nullopt});

    f.UpdateButtonClick();

    EXPECT_EQ(countCalls(isHold), 1u);
    EXPECT_EQ(countCalls(isWipe), 0u);
    EXPECT_EQ(seen, (std::vector<std::optional<Display>>{Display{"Updating ID...", Light::Blue}}));
    EXPECT_EQ(display(), (Display{kUpdated, Light::Green}));
    EXPECT_EQ(ScriptedDevices::instance().board(2).eeprom[3], 0x07);
}

TEST_F(UpdateCommandTest, FirstFailureIsRetriedAtOnce)
{
    ScriptedDevices::instance().plug(2, presets::oldStyle());
    TForm1& f = open();
    script({Fault{isHeaderWrite, Reply{5}}, std::nullopt});

    f.UpdateButtonClick();

    EXPECT_EQ(countCalls(isHold), 2u);
    EXPECT_EQ(countCalls(isWipe), 0u);
    EXPECT_EQ(seen, (std::vector<std::optional<Display>>{Display{"Updating ID...", Light::Blue},
                                                         Display{"Error, retrying...", Light::Blue}}));
    EXPECT_EQ(display(), (Display{kUpdated, Light::Green}));
}

class SecondFailureTest : public UpdateCommandTest, public testing::WithParamInterface<SecondFailureCase> {};

TEST_P(SecondFailureTest, ShowsTheErrorUnderRedAndWipesTheHeader)
{
    const SecondFailureCase& c = GetParam();
    ScriptedDevices::instance().plug(6, presets::oldStyle());
    TForm1& f = open();
    script({c.first, c.second});

    f.UpdateButtonClick();

    const Display error{QString::fromLatin1(c.text) + kGuidance, Light::Red};
    EXPECT_EQ(countCalls(isHold), 2u);
    // The last moment is taken as the wipe goes out, if it does.
    std::vector<std::optional<Display>> expected{Display{"Updating ID...", Light::Blue},
                                                 Display{"Error, retrying...", Light::Blue}};
    if (c.wiped)
        expected.push_back(error);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(display(), error);
    EXPECT_TRUE(wipedAsTheRoadShould(6, c.wiped));
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondFailureTest, testing::ValuesIn(kSecondFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCommandTest, WithNoBoardSelectedDoesNothing)
{
    TForm1& f = open();
    const std::size_t calls = ScriptedDevices::instance().calls().size();
    const Display before = display();

    f.UpdateButtonClick();

    EXPECT_EQ(ScriptedDevices::instance().calls().size(), calls);
    EXPECT_EQ(display(), before);
    EXPECT_TRUE(f.ScanTime->isActive());
    EXPECT_FALSE(KeepBlurb);
    EXPECT_EQ(LastOldMask, 0u);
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

TEST_F(UpdateCommandTest, ClosingScanRebuildsTheListAndKeepsTheResult)
{
    ScriptedDevices::instance().plug(1, presets::newStyle());
    ScriptedDevices::instance().plug(4, presets::oldStyle());
    TForm1& f = open();
    const QPointer<QPushButton> before = DeviceButtons[0];
    script({std::nullopt});

    f.UpdateButtonClick();

    EXPECT_TRUE(before.isNull()) << "buttons rebuilt although the bus did not change";
    EXPECT_EQ(DeviceButtons.size(), 2u);
    EXPECT_EQ(SelectedIndex, 1);
    EXPECT_TRUE(f.ScanTime->isActive());
    EXPECT_FALSE(KeepBlurb);
    EXPECT_EQ(LastOldMask, 1u << 4);
    EXPECT_EQ(LastNewMask, 1u << 1);
    EXPECT_EQ(LastCorruptMask, 0u);
    EXPECT_EQ(display().text, kUpdated);
    EXPECT_EQ(display().light, Light::Green);

    // Text and light change again only when the masks do.
    f.ScanTimeTimer();
    EXPECT_EQ(display().text, kUpdated);
    ScriptedDevices::instance().unplug(4);
    ScriptedDevices::instance().unplug(1);
    f.ScanTimeTimer();
    EXPECT_EQ(display().text, QStringLiteral("No old-style KV-4810 detected."));
    EXPECT_EQ(display().light, Light::Red);
}

// The device library lets no exception out, so one inside the command comes from the
// platform: here the paint of "Updating ID...".
class FailingPaint : public QObject {
public:
    explicit FailingPaint(TForm1& form) : form_(form) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && form_.BlurbMemo->toPlainText() == QStringLiteral("Updating ID..."))
            throw std::runtime_error("platform failure");
        return false;
    }

private:
    TForm1& form_;
};

TEST_F(UpdateCommandTest, ExceptionStillRestartsTheScan)
{
    ScriptedDevices::instance().plug(0, presets::oldStyle());
    TForm1& f = open();
    FailingPaint failing(f);
    f.installEventFilter(&failing);

    EXPECT_THROW(f.UpdateButtonClick(), std::runtime_error);
    f.removeEventFilter(&failing);

    EXPECT_TRUE(f.ScanTime->isActive());
    EXPECT_FALSE(KeepBlurb);
    EXPECT_EQ(LastOldMask, 1u);
    EXPECT_EQ(f.BlurbMemo->toPlainText(), QStringLiteral("Updating ID..."));
}

} // namespace
