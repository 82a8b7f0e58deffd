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
        ScriptedDevices::Instance().Clear();
        ScriptedDevices::Instance().Plug(0, presets::OldStyle());
    }
    void TearDown() override { window_.Close(); }

    QMessageBox* NoticeBox() { return window_.Form().findChild<QMessageBox*>(QStringLiteral("NoticeBox")); }

    Program program_;
    TestBackend& backend_ = GiveTestBackend(program_.Backend);
    WindowUnderTest window_;
};

TEST_F(NoticeTest, ShownBesideTheWindowWithoutHoldingUpTheScan)
{
    backend_.NoticeText = "no permission";
    TForm1& f = window_.Open(program_); // a modal box would never let this return

    QMessageBox* box = NoticeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->text(), QStringLiteral("no permission"));
    EXPECT_TRUE(f.ScanTime->isActive());
}

TEST_F(NoticeTest, ClosedNoticeStaysClosedUntilItChanges)
{
    backend_.NoticeText = "no permission";
    TForm1& f = window_.Open(program_);
    QMessageBox* box = NoticeBox();
    ASSERT_NE(box, nullptr);
    box->close();

    f.ScanTimeTimer();
    EXPECT_FALSE(box->isVisible()) << "the same notice is not shown again";

    backend_.NoticeText = "no USB";
    f.ScanTimeTimer();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("no USB"));

    backend_.NoticeText.clear();
    f.ScanTimeTimer();
    EXPECT_FALSE(box->isVisible()) << "withdrawn once all is well";
    EXPECT_EQ(f.findChildren<QMessageBox*>().size(), 1u);
}

TEST_F(NoticeTest, NoAdviceNoBox)
{
    backend_.NoticeText.clear();
    TForm1& f = window_.Open(program_);
    f.ScanTimeTimer();
    EXPECT_EQ(NoticeBox(), nullptr);
}

} // namespace
