// SPDX-License-Identifier: MIT
// When libusb cannot be initialised (no usbfs, no udev), the library lists nothing, says why
// once, reports the error to the program, and tries again at each GetDevices until it works;
// the Linux program's window says so meanwhile.
// This executable's own libusb_init stands in front of libusb's and fails while told to; the
// test must be the first to reach the library in its process.
#include "UsbfsTest.h"

#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "MainUnit.h"
#include "QORVEL.h"
#include "QorvelUsb.h"
#include "UsbBackend.h"
#include "WindowProbe.h"
#include "WindowUnderTest.h"

#include <QLabel>
#include <QMessageBox>

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <libusb.h>

#include <atomic>
#include <string>

namespace {

std::atomic<int> initFailure{LIBUSB_SUCCESS};

} // namespace

extern "C" int libusb_init(libusb_context** context)
{
    if (initFailure != LIBUSB_SUCCESS)
        return initFailure;
    using Init = int (*)(libusb_context**);
    static const auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "libusb_init"));
    return real(context);
}

namespace usbfs {
namespace {

QMessageBox* ShownNotice(TForm1& form)
{
    auto* box = form.findChild<QMessageBox*>(QStringLiteral("NoticeBox"));
    return box && box->isVisible() ? box : nullptr;
}

TEST(NoUsb, WindowSaysUsbCannotBeUsedAndTheBoardsAppearOnceLibusbStarts)
{
    EmulatedUsbBus& bus = TheBus();
    bus.Plug(2, rack::presets::OldStyle());
    initFailure = LIBUSB_ERROR_OTHER;
    WindowUnderTest window;

    testing::internal::CaptureStderr();
    TForm1& form =
        window.Open(BuildProgram({.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_usb::UsbBackend>()}));
    form.ScanTimeTimer();
    const std::string notices = testing::internal::GetCapturedStderr();

    EXPECT_EQ(qorvel_usb::InitError(), LIBUSB_ERROR_OTHER);
    // Once, though both scans tried; Qt may add lines of its own.
    EXPECT_THAT(notices, testing::HasSubstr("kv4810: cannot use USB"));
    EXPECT_EQ(notices.find("cannot use USB"), notices.rfind("cannot use USB")) << notices;
    ASSERT_NE(ShownNotice(form), nullptr);
    EXPECT_THAT(ShownNotice(form)->text().toStdString(), testing::HasSubstr("USB cannot be used"));
    EXPECT_EQ(form.DetectLabel->text(), QStringLiteral("None Detected"));
    EXPECT_EQ(ReadControllerByte(0), kStatusNotFound);

    initFailure = LIBUSB_SUCCESS;
    form.ScanTimeTimer();

    EXPECT_EQ(qorvel_usb::InitError(), 0);
    EXPECT_EQ(ShownNotice(form), nullptr);
    EXPECT_EQ(DeviceCaptions(), QStringList{"Old @&0"});
    EXPECT_EQ(ReadControllerByte(0), kStatusSuccess);

    window.Close();
    bus.Clear();
}

} // namespace
} // namespace usbfs
