// SPDX-License-Identifier: MIT
// A board whose node cannot be opened for lack of permission, as on a system without our udev
// rule: the library answers status 3 and says once, on standard error, what to install, in the
// words the window and the command line use.
#include "UsbfsTest.h"

#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "NoDacOverride.h"
#include "PermissionAdvice.h"
#include "QORVEL.h"
#include "QorvelUsb.h"
#include "UsbBackend.h"

#include <gmock/gmock.h>

#include <string>

namespace usbfs {
namespace {

using testing::HasSubstr;

// Reads the controller byte, as the scan's first probe does, without root's file access.
std::uint32_t ReadControllerByteAsAUser(std::uint32_t device)
{
    const NoDacOverride asAUser;
    return ReadControllerByte(device);
}

TEST_F(UsbfsTest, BoardThatCannotBeOpenedGivesStatus3AndOneNoticeNamingTheInstalledRule)
{
    bus_.Plug(4, rack::presets::OldStyle());
    bus_.DenyAccess(4);
    ASSERT_EQ(GetDevices(), 1u);
    std::uint32_t productId = 0;
    // Listing and identity come from sysfs and need no access to the node.
    EXPECT_EQ(QueryDeviceInfo(0, &productId, nullptr, nullptr, nullptr, nullptr), kStatusSuccess);

    testing::internal::CaptureStderr();
    const std::uint32_t first = ReadControllerByteAsAUser(0);
    const std::uint32_t second = ReadControllerByteAsAUser(0);
    const std::string notices = testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, kStatusAccessDenied);
    EXPECT_EQ(second, kStatusAccessDenied);
    EXPECT_EQ(notices, "kv4810: " + qorvel_usb::NoPermissionText("the board 0547:5107 at bus 1 port 4") + '\n');
    EXPECT_THAT(notices, HasSubstr(qorvel_usb::InstalledUdevRule()));

    // With the permission given the same call goes through: the library keeps no failure.
    bus_.AllowAccess(4);
    EXPECT_EQ(ReadControllerByteAsAUser(0), kStatusSuccess);
}

// What a program can tell its user: how many present boards refused us, and that a request to
// such a board never reached it (so that no wipe is attempted after a failed update).
TEST_F(UsbfsTest, BoardsThatRefusedUsAreCountedUntilTheyOpenOrLeave)
{
    bus_.Plug(2, rack::presets::OldStyle());
    bus_.Plug(3, rack::presets::OldStyle());
    bus_.Plug(4, rack::presets::OldStyle());
    bus_.DenyAccess(2);
    bus_.DenyAccess(4);
    ASSERT_EQ(GetDevices(), 0b111u);
    EXPECT_EQ(qorvel_usb::DeniedCount(), 0u);

    testing::internal::CaptureStderr();
    for (std::uint32_t device = 0; device < 3; ++device)
        ReadControllerByteAsAUser(device);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(qorvel_usb::DeniedCount(), 2u);
    EXPECT_TRUE(qorvel_usb::UsbBackend().Unreachable(0));
    EXPECT_FALSE(qorvel_usb::UsbBackend().Unreachable(1));
    EXPECT_TRUE(qorvel_usb::UsbBackend().Unreachable(2));

    bus_.AllowAccess(2);
    EXPECT_EQ(ReadControllerByteAsAUser(0), kStatusSuccess);
    EXPECT_EQ(qorvel_usb::DeniedCount(), 1u);
    EXPECT_FALSE(qorvel_usb::UsbBackend().Unreachable(0));

    bus_.Unplug(4);
    ASSERT_EQ(GetDevices(), 0b011u);
    EXPECT_EQ(qorvel_usb::DeniedCount(), 0u);
    EXPECT_EQ(ReadControllerByteAsAUser(2), kStatusNotFound);
    EXPECT_TRUE(qorvel_usb::UsbBackend().Unreachable(2));
}

} // namespace
} // namespace usbfs
