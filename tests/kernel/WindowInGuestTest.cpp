// SPDX-License-Identifier: MIT
// The program's window on the boards the guest has plugged (tests/kernel/guest-tests.sh): one
// old-style board, reached through libusb, usbfs and the real kernel. Not a CTest test on the
// build machine, which has no such board; the guest runs it.
#include "MainUnit.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

TEST(WindowThroughTheKernel, UpdatesTheOldStyleBoard)
{
    WindowUnderTest window;
    TForm1& form = window.Open();
    ASSERT_EQ(DeviceCaptions(), QStringList{"Old @&0"});

    window.ClickUpdate();

    EXPECT_EQ(form.BlurbMemo->toPlainText(), AsShown(kUpdatedText));
    EXPECT_EQ(ShownLight(form), Light::Green);
    window.Close();
}

} // namespace
