// SPDX-License-Identifier: MIT
// The road a demo user walks, on the process-wide bench the demo uses: the program's window
// lists the starting boards, Update rewrites the old-style one, and after a replug on the
// bench window that board leaves the list.
#include "BenchWindow.h"
#include "HelperFirmware.h"
#include "MainUnit.h"
#include "SimDevices.h"
#include "StartingBench.h"
#include "WindowProbe.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

TEST(DemoRoad, UpdateThenReplugTakesTheBoardOffTheOldStyleList)
{
    rack::BoardRack& bench = rack::theRack();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    PlugStartingBoards(bench, helper);
    TForm1 form(Program{});
    BenchWindow benchWindow(bench, helper);
    form.show();
    benchWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(DeviceCaptions(), (QStringList{"Old @&0", "New @&2", "??? @&5"}));

    QTest::mouseClick(form.UpdateButton, Qt::LeftButton);
    EXPECT_TRUE(form.BlurbMemo->toPlainText().startsWith(QStringLiteral("The board's ID has been updated!")))
        << form.BlurbMemo->toPlainText().toStdString();
    EXPECT_EQ(ShownLight(form), Light::Green);

    benchWindow.findChild<QTableWidget*>(QStringLiteral("SlotTable"))->selectRow(0);
    QTest::mouseClick(benchWindow.findChild<QPushButton*>(QStringLiteral("ReplugButton")), Qt::LeftButton);

    // The new identity is none the program lists; the other boards stay.
    EXPECT_TRUE(QTest::qWaitFor([] { return DeviceCaptions() == QStringList{"New @&2", "??? @&5"}; }, 5000))
        << DeviceCaptions().join(QLatin1Char(' ')).toStdString();
    bench.removeAll();
}

} // namespace
