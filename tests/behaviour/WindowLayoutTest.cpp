// SPDX-License-Identifier: MIT
// The window's layout: the designed bounds at 96 DPI, each of them scaled at other DPIs, and
// the resize rule.
#include "WindowLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using window::Bounds;
using window::WindowLayout;

// Checks the rectangles that WindowLayout computes, without opening a window: literal values at 96
// DPI, the resize rule, then a range of DPIs. The DPI is fixed at construction, with 96 as the
// default, and Resized turns a client size into the bounds that depend on it. At the designed size
// the memo fills rows 129 to 193 and the detect panel columns 256 to 385 above it. The label and
// the scroll box keep their offsets when the panel moves.
TEST(WindowLayout, At96DpiEveryComponentSitsWhereDesigned)
{
    const WindowLayout layout;
    EXPECT_EQ(layout.ClientWidth(), 385);
    EXPECT_EQ(layout.ClientHeight(), 193);
    EXPECT_EQ(layout.LightImage(), (Bounds{152, 32, 66, 66}));
    EXPECT_EQ(layout.UpdateButton(), (Bounds{40, 56, 81, 25}));
    EXPECT_EQ(layout.LampSize(), 66);
    EXPECT_EQ(layout.DeviceButtonHeight(), 24);
    const window::ResizedBounds designed = layout.Resized(385, 193);
    EXPECT_EQ(designed.DetectPanel, (Bounds{256, 0, 129, 129}));
    EXPECT_EQ(designed.DetectLabel, (Bounds{8, 8, 113, 17}));
    EXPECT_EQ(designed.DeviceScroll, (Bounds{8, 24, 113, 97}));
    EXPECT_EQ(designed.BlurbMemo, (Bounds{0, 129, 385, 64}));
}

TEST(WindowLayout, ResizingMovesMemoAndPanelAndStretchesTheScrollBoxOnly)
{
    // The memo keeps its height, so its top is 300 - 64 = 236; the panel keeps its width, so its
    // left is 500 - 129 = 371. The scroll box starts at 24 and leaves 8 below it: 236 - 24 - 8 =
    // 204.
    const window::ResizedBounds grown = WindowLayout().Resized(500, 300);
    EXPECT_EQ(grown.BlurbMemo, (Bounds{0, 236, 500, 64}));
    EXPECT_EQ(grown.DetectPanel, (Bounds{371, 0, 129, 236}));
    EXPECT_EQ(grown.DetectLabel, (Bounds{8, 8, 113, 17}));
    EXPECT_EQ(grown.DeviceScroll, (Bounds{8, 24, 113, 204}));
    // Shrunk below the memo, nothing gets a negative height.
    const window::ResizedBounds shrunk = WindowLayout().Resized(200, 40);
    // A client height of 40 would leave 40 - 64 = -24 for the panel and less still for the scroll
    // box, so both are held at zero.
    EXPECT_EQ(shrunk.DetectPanel.Height, 0);
    EXPECT_EQ(shrunk.DeviceScroll.Height, 0);
}

// Each edge within a pixel of the designed one times DPI/96: an edge may add two rounded lengths.
void ExpectScaled(const Bounds& actual, const Bounds& designed, int dpi)
{
    // Compares products and not quotients, to stay in exact integers. At 120 DPI a designed edge
    // of 40 belongs at 50, and 49 to 51 pass.
    const auto near = [dpi](int scaled, int design) { return std::abs(scaled * 96 - design * dpi) <= 96; };
    EXPECT_TRUE(near(actual.Left, designed.Left)) << actual.Left << " for " << designed.Left;
    EXPECT_TRUE(near(actual.Top, designed.Top)) << actual.Top << " for " << designed.Top;
    EXPECT_TRUE(near(actual.Left + actual.Width, designed.Left + designed.Width));
    EXPECT_TRUE(near(actual.Top + actual.Height, designed.Top + designed.Height));
}

class ScaledLayout : public testing::TestWithParam<int> {};

TEST_P(ScaledLayout, EveryLengthIsTheDesignedOneTimesDpiOver96)
{
    const int dpi = GetParam();
    const WindowLayout layout(dpi);
    // Adding half the divisor rounds to the nearest pixel: at 120 DPI, (46200 + 48) / 96 is 481,
    // for an exact 481.25.
    EXPECT_EQ(layout.ClientWidth(), (385 * dpi + 48) / 96);
    EXPECT_EQ(layout.ClientHeight(), (193 * dpi + 48) / 96);
    EXPECT_EQ(layout.LampSize(), (66 * dpi + 48) / 96);
    EXPECT_EQ(layout.DeviceButtonHeight(), (24 * dpi + 48) / 96);
    ExpectScaled(layout.LightImage(), {152, 32, 66, 66}, dpi);
    ExpectScaled(layout.UpdateButton(), {40, 56, 81, 25}, dpi);
    // Resized expects a size already scaled to the layout's DPI; the designed 385 by 193 would be
    // too small here at a higher DPI.
    const window::ResizedBounds at = layout.Resized(layout.ClientWidth(), layout.ClientHeight());
    ExpectScaled(at.DetectPanel, {256, 0, 129, 129}, dpi);
    ExpectScaled(at.DetectLabel, {8, 8, 113, 17}, dpi);
    ExpectScaled(at.DeviceScroll, {8, 24, 113, 97}, dpi);
    ExpectScaled(at.BlurbMemo, {0, 129, 385, 64}, dpi);
}

// Factors such as 1.25 and 1.75 put the rounding to work, while 96, 192 and 288 are whole
// multiples.
INSTANTIATE_TEST_SUITE_P(Dpi, ScaledLayout, testing::Values(96, 120, 144, 168, 192, 288));

} // namespace
