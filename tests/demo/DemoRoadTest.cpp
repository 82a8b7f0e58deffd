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
        form.show();
        rackWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void TearDown() override { rack.removeAll(); }

    void clickOnRack(const char* button, int row)
    {
        rackWindow.findChild<QTableWidget*>(QStringLiteral("SlotTable"))->selectRow(row);
        QTest::mouseClick(rackWindow.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    rack::BoardRack& rack = rack::theRack();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    const std::unique_ptr<rack::SimulatedRack> starting = StartingRack(std::cerr);
    TForm1 form{Program{}};
    RackWindow rackWindow{rack, helper};
};

TEST_F(DemoRoad, UpdateThenReplugTakesTheBoardOffTheOldStyleList)
{
    ASSERT_EQ(DeviceCaptions(), (QStringList{"Old @&0", "New @&2", "??? @&5"}));

    QTest::mouseClick(form.UpdateButton, Qt::LeftButton);
    EXPECT_TRUE(form.BlurbMemo->toPlainText().startsWith(QStringLiteral("The board's ID has been updated!")))
        << form.BlurbMemo->toPlainText().toStdString();
    EXPECT_EQ(ShownLight(form), Light::Green);

    clickOnRack("ReplugButton", 0);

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
        clickOnRack("FailButton", 0);
    form.ScanTimeTimer(); // a scan, which only reads
    QTest::mouseClick(form.UpdateButton, Qt::LeftButton);

    EXPECT_TRUE(form.BlurbMemo->toPlainText().startsWith(QStringLiteral("Error 1 on Vend_Ax; ")))
        << form.BlurbMemo->toPlainText().toStdString();
    EXPECT_EQ(ShownLight(form), Light::Red);
}

} // namespace
