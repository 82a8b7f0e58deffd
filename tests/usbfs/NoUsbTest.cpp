// SPDX-License-Identifier: MIT
// When libusb cannot be initialised (no usbfs, no udev), the library lists nothing, says why
// once, reports the error to the program, and tries again at each GetDevices until it works.
// This executable's own libusb_init stands in front of libusb's and fails while told to.
#include "UsbfsTest.h"

#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "QORVEL.h"
#include "QorvelUsbAdvice.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <libusb.h>

#include <algorithm>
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

TEST(NoUsb, NothingIsListedUntilLibusbStartsThenTheBoardsAppear)
{
    EmulatedUsbBus& bus = theBus();
    bus.plug(2, sim::presets::oldStyle());
    initFailure = LIBUSB_ERROR_OTHER;

    testing::internal::CaptureStderr();
    const std::uint32_t first = GetDevices();
    const std::uint32_t second = GetDevices();
    const std::string notices = testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(QorvelUsbInitError(), LIBUSB_ERROR_OTHER);
    EXPECT_EQ(std::ranges::count(notices, '\n'), 1) << notices;
    EXPECT_THAT(notices, testing::HasSubstr("cannot use USB"));
    std::int32_t length = 1;
    std::uint8_t controllerByte = 0;
    EXPECT_EQ(GenericVendorRead(0, 0xA0, 0xE680, 0, &length, &controllerByte), kStatusNotFound);

    initFailure = LIBUSB_SUCCESS;
    EXPECT_EQ(GetDevices(), 1u);
    EXPECT_EQ(QorvelUsbInitError(), 0);
    EXPECT_EQ(GenericVendorRead(0, 0xA0, 0xE680, 0, &length, &controllerByte), kStatusSuccess);
    bus.clear();
}

} // namespace
} // namespace usbfs
