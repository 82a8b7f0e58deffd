// SPDX-License-Identifier: MIT
#include "MainUnit.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedDevices.h"
#include "WindowLayout.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using scripted::ScriptedDevices;

// The layout at the design's DPI, where the offscreen platform shows the window.
constexpr window::WindowLayout kLayout;

QRect AsRect(const window::Bounds& bounds)
{
    return {bounds.Left, bounds.Top, bounds.Width, bounds.Height};
}

struct Board {
    std::uint32_t Device;
    scripted::Board (*Make)();
};

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }
    void TearDown() override { form_.reset(); }

    void Plug(std::initializer_list<Board> boards)
    {
        for (const Board& b : boards)
            ScriptedDevices::Instance().Plug(b.Device, b.Make());
    }

    TForm1& Open()
    {
        form_ = std::make_unique<TForm1>(Program{});
        return *form_;
    }

    static std::vector<int> BoldPositions()
    {
        std::vector<int> result;
        for (std::size_t j = 0; j < DeviceButtons.size(); ++j)
            if (DeviceButtons[j]->font().bold())
                result.push_back(static_cast<int>(j));
        return result;
    }

    Light ShownLight() const { return ::ShownLight(*form_); }

    std::unique_ptr<TForm1> form_;
};

const auto kOld = presets::OldStyle;
const auto kNew = presets::NewStyle;
const auto kBad = presets::Corrupted;

// Which boards the rules list, select and describe is tested over a recording view
// (tests/behaviour); these cases check what the Qt window makes of it.

TEST_F(MainWindowTest, ListedBoardsBecomeTaggedButtonsWithLabelLightAndText)
{
    Plug({{2, kNew}, {5, kOld}});
    TForm1& f = Open();

    EXPECT_EQ(DeviceCaptions(), (QStringList{"New @&2", "Old @&5"}));
    EXPECT_EQ(DeviceButtons[0]->property(kDeviceTag).toUInt(), 2u);
    EXPECT_EQ(DeviceButtons[1]->property(kDeviceTag).toUInt(), 5u);
    EXPECT_EQ(SelectedIndex, 1);
    EXPECT_EQ(BoldPositions(), std::vector<int>{1});
    EXPECT_EQ(f.DetectLabel->text(), QString::fromLatin1(window::kDetectedLabel));
    EXPECT_EQ(ShownLight(), Light::Green);
    EXPECT_EQ(f.BlurbMemo->toPlainText(), AsShown(kOldBoardText));
    EXPECT_TRUE(f.UpdateButton->isEnabled());
}

TEST_F(MainWindowTest, NoBoardShowsTheRedLightAndDisablesUpdate)
{
    TForm1& f = Open();

    EXPECT_TRUE(DeviceButtons.empty());
    EXPECT_EQ(f.DetectLabel->text(), QString::fromLatin1(window::kNoneDetectedLabel));
    EXPECT_EQ(ShownLight(), Light::Red);
    EXPECT_EQ(f.BlurbMemo->toPlainText(), AsShown(kNoBoardText));
    EXPECT_FALSE(f.UpdateButton->isEnabled());
}

TEST_F(MainWindowTest, StartsTheOneSecondScanAndIsTheDesignedSize)
{
    TForm1& f = Open();
    EXPECT_TRUE(f.ScanTime->isActive());
    EXPECT_EQ(f.ScanTime->interval(), 1000);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(f.UpdateButton->text(), QStringLiteral("&Update"));
    EXPECT_TRUE(f.BlurbMemo->isReadOnly());
    for (const char* name :
         {"DetectPanel", "DetectLabel", "ScanTime", "UpdateButton", "LightImage", "BlurbMemo", "DeviceScroll"})
        EXPECT_NE(f.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(MainWindowTest, IsForm1FromItsCreationUntilItGoes)
{
    TForm1& f = Open();
    EXPECT_EQ(Form1, &f);
    form_.reset();
    EXPECT_EQ(Form1, nullptr);
}

struct GeometryCase {
    QSize Client;
};

void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.Client.width() << 'x' << c.Client.height();
}

// As designed, and grown.
const GeometryCase kGeometryCases[] = {{{kLayout.ClientWidth(), kLayout.ClientHeight()}}, {{600, 400}}};

class GeometryTest : public MainWindowTest, public testing::WithParamInterface<GeometryCase> {};

TEST_P(GeometryTest, KeepsMemoAtTheBottomAndPanelAtTheRightWhenResized)
{
    const QSize client = GetParam().Client;
    TForm1& f = Open();
    f.show();
    f.resize(client);
    QCoreApplication::processEvents();
    const window::ResizedBounds resized = kLayout.Resized(client.width(), client.height());
    EXPECT_EQ(f.DetectPanel->geometry(), AsRect(resized.DetectPanel));
    EXPECT_EQ(f.DetectLabel->geometry(), AsRect(resized.DetectLabel));
    EXPECT_EQ(f.DeviceScroll->geometry(), AsRect(resized.DeviceScroll));
    EXPECT_EQ(f.BlurbMemo->geometry(), AsRect(resized.BlurbMemo));
    EXPECT_EQ(f.LightImage->geometry(), AsRect(kLayout.LightImage()));
    EXPECT_EQ(f.UpdateButton->geometry(), AsRect(kLayout.UpdateButton()));
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, GeometryTest, testing::ValuesIn(kGeometryCases), [](const auto& info) {
    return std::to_string(info.param.Client.width()) + "x" + std::to_string(info.param.Client.height());
});

TEST_F(MainWindowTest, DeviceButtonsAreStackedAndFillTheScrollBoxWidth)
{
    for (std::uint32_t n = 0; n < 32; ++n)
        ScriptedDevices::Instance().Plug(n, kOld());
    TForm1& f = Open();
    f.show();
    QCoreApplication::processEvents();

    ASSERT_EQ(DeviceButtons.size(), 32u);
    for (std::size_t p = 0; p < DeviceButtons.size(); ++p) {
        EXPECT_EQ(DeviceButtons[p]->property(kDeviceTag).toUInt(), p);
        const int height = kLayout.DeviceButtonHeight();
        EXPECT_EQ(DeviceButtons[p]->geometry(),
                  QRect(0, static_cast<int>(p) * height, f.DeviceScroll->viewport()->width(), height));
    }
    EXPECT_TRUE(f.DeviceScroll->verticalScrollBar()->isVisible());
    EXPECT_GT(f.DeviceScroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(MainWindowTest, LightIsTheLampOnTheWindowColour)
{
    TForm1& f = Open();
    const QSize lampSize(kLayout.LampSize(), kLayout.LampSize());
    const QPoint middle(lampSize.width() / 2, lampSize.height() / 2);
    for (const QImage& lamp : f.MainImages) {
        EXPECT_EQ(lamp.size(), lampSize);
        EXPECT_EQ(qAlpha(lamp.pixel(0, 0)), 0) << "surround is transparent";
        EXPECT_EQ(qAlpha(lamp.pixel(middle)), 255) << "lamp is opaque";
    }
    EXPECT_EQ(GreenLight->size(), lampSize);
    EXPECT_EQ(GreenLight->pixel(0, 0), qRgb(0, 0, 0)) << "the bitmap's surround is black";
    const QImage shown = f.LightImage->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "black is shown transparent";
    EXPECT_EQ(qAlpha(shown.pixel(middle)), 255);
    EXPECT_GT(qRed(shown.pixel(middle)), qGreen(shown.pixel(middle))) << "no board: red";
}

TEST_F(MainWindowTest, CreateLightBitmapIsSmallAndBlack)
{
    const auto bitmap = CreateLightBitmap();
    EXPECT_EQ(bitmap->size(), QSize(64, 64));
    EXPECT_EQ(bitmap->depth(), 32);
    EXPECT_EQ(bitmap->pixel(63, 63), qRgb(0, 0, 0));
}

TEST_F(MainWindowTest, UnchangedScanKeepsTheButtonWidgets)
{
    Plug({{1, kOld}, {2, kOld}, {3, kNew}});
    TForm1& f = Open();
    const std::vector<QPointer<QPushButton>> before(DeviceButtons.begin(), DeviceButtons.end());

    f.ScanTimeTimer();

    ASSERT_EQ(DeviceButtons.size(), before.size());
    for (std::size_t j = 0; j < before.size(); ++j)
        EXPECT_EQ(DeviceButtons[j], before[j].data());
}

TEST_F(MainWindowTest, RebuildFreesTheOldButtonWidgets)
{
    Plug({{1, kOld}, {2, kOld}});
    TForm1& f = Open();
    const QPointer<QPushButton> oldFirst = DeviceButtons[0];

    ScriptedDevices::Instance().Plug(1, kNew());
    f.ScanTimeTimer();

    EXPECT_TRUE(oldFirst.isNull());
    EXPECT_EQ(DeviceCaptions(), (QStringList{"New @&1", "Old @&2"}));
}

TEST_F(MainWindowTest, ScanWhileTimerDisabledDoesNothing)
{
    Plug({{4, kOld}});
    TForm1& f = Open();
    f.ScanTime->stop();
    ScriptedDevices::Instance().Plug(5, kBad());
    const std::size_t callsBefore = ScriptedDevices::Instance().Calls().size();

    f.ScanTimeTimer();

    EXPECT_EQ(ScriptedDevices::Instance().Calls().size(), callsBefore);
    EXPECT_EQ(DeviceCaptions(), QStringList{"Old @&4"});
}

TEST_F(MainWindowTest, ClickSelectsTheBoardAndFocusesUpdate)
{
    Plug({{0, kBad}, {3, kOld}, {9, kNew}});
    TForm1& f = Open();
    f.show();
    f.BlurbMemo->setFocus();

    DeviceButtons[2]->click();

    EXPECT_EQ(SelectedIndex, 2);
    EXPECT_EQ(BoldPositions(), std::vector<int>{2});
    EXPECT_EQ(f.focusWidget(), f.UpdateButton);
}

TEST_F(MainWindowTest, DestroyingTheFormLeavesNoButtonBehind)
{
    Plug({{0, kOld}, {1, kNew}});
    Open();
    ASSERT_EQ(DeviceButtons.size(), 2u);
    form_.reset();
    EXPECT_TRUE(DeviceButtons.empty());
    EXPECT_EQ(SelectedIndex, -1);
    EXPECT_FALSE(KeepBlurb);
}

} // namespace
