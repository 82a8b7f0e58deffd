// SPDX-License-Identifier: MIT
#include "MainUnit.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedDevices.h"
#include "TestBackend.h"
#include "WindowUnderTest.h"

#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using scripted::ScriptedDevices;

class NoticeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ScriptedDevices::instance().clear();
        ScriptedDevices::instance().plug(0, presets::oldStyle());
    }
    void TearDown() override { window.close(); }

    QMessageBox* noticeBox() { return window.form().findChild<QMessageBox*>(QStringLiteral("NoticeBox")); }

    Program program;
    TestBackend& backend = GiveTestBackend(program.Backend);
    WindowUnderTest window;
};

TEST_F(NoticeTest, ShownBesideTheWindowWithoutHoldingUpTheScan)
{
    backend.notice = "no permission";
    TForm1& f = window.open(program); // a modal box would never let this return

    QMessageBox* box = noticeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->text(), QStringLiteral("no permission"));
    EXPECT_TRUE(f.ScanTime->isActive());
}

TEST_F(NoticeTest, ClosedNoticeStaysClosedUntilItChanges)
{
    backend.notice = "no permission";
    TForm1& f = window.open(program);
    QMessageBox* box = noticeBox();
    ASSERT_NE(box, nullptr);
    box->close();

    f.ScanTimeTimer();
    EXPECT_FALSE(box->isVisible()) << "the same notice is not shown again";

    backend.notice = "no USB";
    f.ScanTimeTimer();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("no USB"));

    backend.notice.clear();
    f.ScanTimeTimer();
    EXPECT_FALSE(box->isVisible()) << "withdrawn once all is well";
    EXPECT_EQ(f.findChildren<QMessageBox*>().size(), 1u);
}

TEST_F(NoticeTest, NoAdviceNoBox)
{
    backend.notice.clear();
    TForm1& f = window.open(program);
    f.ScanTimeTimer();
    EXPECT_EQ(noticeBox(), nullptr);
}

} // namespace
