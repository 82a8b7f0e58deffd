// SPDX-License-Identifier: MIT
// What the Qt window tells a user who does not see its colours or uses no mouse: names and
// descriptions for assistive tools, tooltips, the keyboard, and lamps that differ in shape.
#include "MainUnit.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedDevices.h"
#include "WindowLayout.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace {

using scripted::ScriptedDevices;

class AccessibilityTest : public testing::Test {
protected:
    void SetUp() override
    {
        ScriptedDevices::Instance().Clear();
        ScriptedDevices::Instance().Plug(2, presets::NewStyle());
        ScriptedDevices::Instance().Plug(5, presets::Corrupted());
    }
    WindowUnderTest window_;
};

TEST_F(AccessibilityTest, ButtonsAndLightAreDescribedInWords)
{
    TForm1& form = window_.Open();
    ASSERT_EQ(DeviceButtons.size(), 2u);
    const QString corrupted = QStringLiteral(
        "index 5 (location unknown): corrupted, product 8613, vendor unknown: probe failed with status 9");
    EXPECT_EQ(DeviceButtons[1]->toolTip(), corrupted);
    EXPECT_EQ(DeviceButtons[1]->accessibleDescription(), corrupted);
    EXPECT_EQ(DeviceButtons[0]->toolTip(),
              QStringLiteral("index 2 (location unknown): new, product 5107, vendor unknown"));
    EXPECT_EQ(form.LightImage->accessibleName(), QString::fromLatin1(window::kReadyLightName));
    EXPECT_FALSE(form.BlurbMemo->accessibleName().isEmpty());
}

// What an assistive tool reads through the accessibility interfaces. (The offscreen platform
// has no accessibility bridge, so the events that announce a change cannot be watched here.)
TEST_F(AccessibilityTest, AssistiveToolsReadTheNewTextAndTheLightsNewName)
{
    TForm1& form = window_.Open();
    ScriptedDevices::Instance().Unplug(2);
    ScriptedDevices::Instance().Unplug(5);
    form.ScanTimeTimer();

    QAccessibleInterface* light = QAccessible::queryAccessibleInterface(form.LightImage);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->text(QAccessible::Name), QString::fromLatin1(window::kNoBoardLightName));
    QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(form.BlurbMemo);
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(memo->textInterface(), nullptr);
    EXPECT_EQ(memo->textInterface()->text(0, memo->textInterface()->characterCount()),
              QString::fromLatin1(kNoBoardText));
}

TEST_F(AccessibilityTest, EveryTabStopTakesAVisibleFocusAndEnterPressesAFocusedButton)
{
    TForm1& form = window_.Open();
    EXPECT_EQ(form.DeviceScroll->focusPolicy(), Qt::NoFocus) << "no Tab stop without a focus to show";
    EXPECT_TRUE(form.BlurbMemo->textInteractionFlags() & Qt::TextSelectableByKeyboard) << "a cursor shows its focus";
    for (QPushButton* button : {form.UpdateButton, DeviceButtons[0], DeviceButtons[1]})
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);

    DeviceButtons[1]->setFocus();
    QTest::keyClick(DeviceButtons[1], Qt::Key_Return);

    EXPECT_EQ(SelectedIndex, 1);
    EXPECT_TRUE(DeviceButtons[1]->font().bold());
}

TEST_F(AccessibilityTest, TheWindowIsNeverSmallerThanDesigned)
{
    TForm1& form = window_.Open();
    const window::WindowLayout layout;
    EXPECT_EQ(form.minimumSize(), QSize(layout.ClientWidth(), layout.ClientHeight()));
}

// The white of a lamp's symbol: where no colour is needed to tell the lamps apart.
std::set<std::pair<int, int>> SymbolOf(const QImage& lamp)
{
    std::set<std::pair<int, int>> white;
    for (int y = 0; y < lamp.height(); ++y)
        for (int x = 0; x < lamp.width(); ++x)
            if (const QColor pixel = lamp.pixelColor(x, y); pixel.alpha() == 255 && pixel.lightness() > 230)
                white.emplace(x, y);
    return white;
}

TEST_F(AccessibilityTest, EachLampHasASymbolOfItsOwnAndSmoothEdges)
{
    TForm1& form = window_.Open();
    std::vector<std::set<std::pair<int, int>>> symbols;
    for (const QImage& lamp : form.MainImages) {
        symbols.push_back(SymbolOf(lamp));
        EXPECT_GT(symbols.back().size(), 20u);
        // Anti-aliased: the rim has pixels between transparent and opaque.
        int partial = 0;
        for (int x = 0; x < lamp.width(); ++x)
            partial += qAlpha(lamp.pixel(x, lamp.height() / 2)) % 255 != 0;
        EXPECT_GT(partial, 0);
    }
    EXPECT_NE(symbols[0], symbols[1]);
    EXPECT_NE(symbols[1], symbols[2]);
    EXPECT_NE(symbols[0], symbols[2]);
}

} // namespace
