// SPDX-License-Identifier: MIT
// The road a demo user walks, on the process-wide rack the demo uses: the program's window
// lists the starting boards, Update rewrites the old-style one, and after a replug on the
// rack window that board leaves the list.
#include "HelperFirmware.h"
#include "MainUnit.h"
#include "RackWindow.h"
#include "SimDevices.h"
#include "StartingRack.h"
#include "WindowProbe.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

// The demo's windows over its starting rack, as a user first sees them.
class DemoRoad : public testing::Test {
protected:
    void SetUp() override
    {
        form_.show();
        rackWindow_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    }
    void TearDown() override { rack_.RemoveAll(); }

    void ClickOnRack(const char* button, int row)
    {
        rackWindow_.findChild<QTableWidget*>(QStringLiteral("SlotTable"))->selectRow(row);
        QTest::mouseClick(rackWindow_.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    rack::BoardRack& rack_ = rack::TheRack();
    const sim::FirmwareImage helper_ = rack::HelperFirmware();
    const std::unique_ptr<rack::SimulatedRack> starting_ = StartingRack(std::cerr);
    TForm1 form_{Program{}};
    RackWindow rackWindow_{rack_, helper_};
};

TEST_F(DemoRoad, UpdateThenReplugTakesTheBoardOffTheOldStyleList)
{
    ASSERT_EQ(DeviceCaptions(), (QStringList{"Old @&0", "New @&2", "??? @&5"}));

    QTest::mouseClick(form_.UpdateButton, Qt::LeftButton);
    EXPECT_TRUE(form_.BlurbMemo->toPlainText().startsWith(QStringLiteral("The board's ID has been updated!")))
        << form_.BlurbMemo->toPlainText().toStdString();
    EXPECT_EQ(ShownLight(form_), Light::Green);

    ClickOnRack("ReplugButton", 0);

    // The new identity is none the program lists; the other boards stay.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return DeviceCaptions() == QStringList{"New @&2", "??? @&5"};
        },
        5000))
        << DeviceCaptions().join(QLatin1Char(' ')).toStdString();
}

// "Fail next request" pressed twice on the rack window fails both attempts of the next update: the
// red light and the failed step, as a user expects from the button.
TEST_F(DemoRoad, FailNextRequestPressedTwiceGivesTheRedLight)
{
    for (int press = 0; press < 2; ++press)
        ClickOnRack("FailButton", 0);
    form_.ScanTimeTimer(); // a scan, which only reads
    QTest::mouseClick(form_.UpdateButton, Qt::LeftButton);

    EXPECT_TRUE(form_.BlurbMemo->toPlainText().startsWith(QStringLiteral("Error 1 on Vend_Ax; ")))
        << form_.BlurbMemo->toPlainText().toStdString();
    EXPECT_EQ(ShownLight(form_), Light::Red);
}

} // namespace
