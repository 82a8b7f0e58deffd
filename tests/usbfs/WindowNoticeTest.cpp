// SPDX-License-Identifier: MIT
// The Linux program's window on boards that refuse us for lack of permission, through libusb
// and usbfs with the libusb library's backend: the window names the udev rule and how
// to install it, and an update of such a board fails twice without trying the wipe; a bare
// controller whose EEPROM is no KV-4810's is not written unless the user answers that it is one,
// and the notice says how.
#include "UsbfsTest.h"

#include "BoardPresets.h"
#include "IDProgram.h"
#include "MainUnit.h"
#include "NoDacOverride.h"
#include "PermissionAdvice.h"
#include "UsbBackend.h"
#include "UsbNotice.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <gmock/gmock.h>
#include <libusb.h>

#include <chrono>
#include <string>
#include <thread>

namespace usbfs {
namespace {

using testing::HasSubstr;

struct NoticeCase {
    const char* Name;
    int InitError;
    std::uint32_t Denied;
    std::vector<std::string> Says; // empty: no notice at all
};

void PrintTo(const NoticeCase& c, std::ostream* os)
{
    *os << c.Name;
}

const NoticeCase kNotices[] = {
    {"AllWell", LIBUSB_SUCCESS, 0, {}},
    {"OneRefused", LIBUSB_SUCCESS, 1, {"No permission to open 1 KV-4810 board.", "plug them back in"}},
    {"SomeRefused", LIBUSB_SUCCESS, 3, {"3 KV-4810 boards.", "udevadm control --reload-rules"}},
    {"NoUsb", LIBUSB_ERROR_NO_MEM, 2, {"USB cannot be used", libusb_strerror(LIBUSB_ERROR_NO_MEM), "tries again"}},
};

class NoticeText : public testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeText, SaysWhatTheUserCanDo)
{
    const NoticeCase& c = GetParam();
    const std::string notice = UsbNoticeText(c.InitError, c.Denied);
    EXPECT_EQ(notice.empty(), c.Says.empty()) << notice;
    for (const std::string& part : c.Says)
        EXPECT_THAT(notice, HasSubstr(part));
}

INSTANTIATE_TEST_SUITE_P(Reports, NoticeText, testing::ValuesIn(kNotices),
                         [](const auto& info) { return std::string(info.param.Name); });

// The Linux program's window over the libusb library's backend, built as the program builds it.
class WindowWithUsbAdvice : public UsbfsTest {
protected:
    void TearDown() override
    {
        window_.Close();
        UsbfsTest::TearDown();
    }

    TForm1& Open()
    {
        return window_.Open(
            BuildProgram({.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_usb::UsbBackend>()}));
    }

    WindowUnderTest window_;
};

class WindowWithoutPermission : public WindowWithUsbAdvice {};
class WindowOnBareController : public WindowWithUsbAdvice {};

// umockdev reports an open from its own thread, which may run behind the program under load:
// the count is read once it has stood still for a while.
unsigned SettledOpenAttempts(EmulatedUsbBus& bus, unsigned port)
{
    using namespace std::chrono_literals;
    unsigned count = bus.OpenAttempts(port);
    for (int quiet = 0, round = 0; quiet < 4 && round < 60; ++round) {
        std::this_thread::sleep_for(50ms);
        const unsigned now = bus.OpenAttempts(port);
        quiet = now == count ? quiet + 1 : 0;
        count = now;
    }
    return count;
}

QMessageBox* ShownNotice(TForm1& form)
{
    auto* box = form.findChild<QMessageBox*>(QStringLiteral("NoticeBox"));
    return box && box->isVisible() ? box : nullptr;
}

TEST_F(WindowWithoutPermission, NamesTheUdevRuleAndAFailedUpdateTriesNoWipe)
{
    bus_.Plug(2, rack::presets::OldStyle());
    bus_.DenyAccess(2);
    const NoDacOverride asAUser;
    testing::internal::CaptureStderr();

    TForm1& form = Open();
    ASSERT_EQ(DeviceCaptions(), QStringList{"??? @&0"});
    QMessageBox* notice = ShownNotice(form);
    ASSERT_NE(notice, nullptr);
    // The library's own words, which its line on standard error and the command line use too.
    EXPECT_EQ(notice->text().toStdString(), qorvel_usb::NoPermissionText("1 KV-4810 board"));

    const unsigned opensBefore = SettledOpenAttempts(bus_, 2);
    window_.ClickUpdate();
    testing::internal::GetCapturedStderr();

    EXPECT_THAT(form.BlurbMemo->toPlainText().toStdString(), HasSubstr("Error 3 on Vend_Ax"));
    // Two updates that each fail at their first open, and the closing scan's probe; a wipe
    // would have been one more.
    EXPECT_EQ(SettledOpenAttempts(bus_, 2), opensBefore + 3);
    EXPECT_TRUE(qorvel_usb::UsbBackend().Unreachable(0));
    EXPECT_NE(ShownNotice(form), nullptr);
}

TEST_F(WindowOnBareController, RefusedBoardIsAskedAboutAndANoLeavesItWithTheNotice)
{
    bus_.Plug(2, rack::presets::BareBlankEeprom());
    const std::vector<std::uint8_t> before = bus_.Board(2).Eeprom();

    TForm1& form = Open();
    ASSERT_EQ(DeviceCaptions(), QStringList{"Old @&0"});
    EXPECT_EQ(ShownNotice(form), nullptr);
    const QuestionAnswerer no(Answer::No);
    window_.ClickUpdate();

    ASSERT_EQ(no.Asked.size(), 1u);
    EXPECT_THAT(no.Asked[0].Text.toStdString(), HasSubstr("its EEPROM holds no boot header (blank)"));
    EXPECT_THAT(form.BlurbMemo->toPlainText().toStdString(), HasSubstr("The board was not written"));
    EXPECT_EQ(bus_.Board(2).Eeprom(), before);
    QMessageBox* notice = ShownNotice(form);
    ASSERT_NE(notice, nullptr);
    EXPECT_THAT(notice->text().toStdString(), HasSubstr("its EEPROM holds no boot header (blank)"));
    EXPECT_THAT(notice->text().toStdString(), HasSubstr("kv4810-idupdate --list gives the command"));

    // The notice stays while the board is listed, and goes with it.
    form.ScanTimeTimer();
    EXPECT_NE(ShownNotice(form), nullptr);
    bus_.Unplug(2);
    form.ScanTimeTimer();
    EXPECT_EQ(ShownNotice(form), nullptr);
}

// The libusb library keeps a check of its own behind the road's: a Yes passes the user's word on
// to it, as --at --force does.
TEST_F(WindowOnBareController, AYesWritesTheBoardThroughTheLibrarysOwnCheck)
{
    bus_.Plug(2, rack::presets::BareBlankEeprom());
    TForm1& form = Open();
    const QuestionAnswerer yes(Answer::Yes);

    window_.ClickUpdate();

    ASSERT_EQ(yes.Asked.size(), 1u);
    EXPECT_EQ(form.BlurbMemo->toPlainText(), AsShown(kUpdatedText));
    const std::vector<std::uint8_t> eeprom = bus_.Board(2).Eeprom();
    EXPECT_EQ(std::vector<std::uint8_t>(eeprom.begin(), eeprom.begin() + 8),
              std::vector<std::uint8_t>(IDHeader.begin(), IDHeader.end()));
    EXPECT_EQ(ShownNotice(form), nullptr);
}

} // namespace
} // namespace usbfs
