// SPDX-License-Identifier: MIT
#include "WindowPlacement.h"

#include "WindowLayout.h"

#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The main window as designed, beside a rack window of about its usual size.
const QSize kMainWindow(window::WindowLayout().ClientWidth(), window::WindowLayout().ClientHeight());
const QSize kRackWindow(500, 560);

struct PlacementCase {
    QRect Available;
    QSize Left;
    QSize Right;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.Available.width() << "x" << c.Available.height() << "+" << c.Available.x() << "+" << c.Available.y();
}

class WindowPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacementTest, PutsTheWindowsSideBySideWithoutOverlap)
{
    const PlacementCase& c = GetParam();
    QWidget left;
    QWidget right;
    left.resize(c.Left);
    right.resize(c.Right);

    PlaceSideBySide(left, right, c.Available);

    EXPECT_FALSE(left.geometry().intersects(right.geometry()));
    EXPECT_EQ(right.x() - (left.x() + left.width()), kWindowGap);
    EXPECT_EQ(left.y(), right.y());
    EXPECT_GE(left.x(), c.Available.left());
    EXPECT_GE(left.y(), c.Available.top());
}

TEST(WindowPlacement, CentresAPairThatFits)
{
    QWidget left;
    QWidget right;
    left.resize(kMainWindow);
    right.resize(kRackWindow);

    PlaceSideBySide(left, right, QRect(0, 0, 1024, 768));

    // An odd margin leaves the extra pixel on the right.
    EXPECT_NEAR(left.x(), 1024 - (right.x() + right.width()), 1);
    EXPECT_EQ(left.y(), (768 - kRackWindow.height()) / 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacementTest,
                         testing::Values(PlacementCase{{0, 0, 1024, 768}, kMainWindow, kRackWindow},
                                         PlacementCase{{1920, 30, 1920, 1050}, kMainWindow, kRackWindow},
                                         PlacementCase{{0, 0, 640, 480}, kMainWindow, kRackWindow}));

} // namespace
