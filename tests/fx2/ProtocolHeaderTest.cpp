// SPDX-License-Identifier: MIT
// The chip's facts and our protocol, against the values the reference manual and the USB
// specification give: a slip in a table or a header would otherwise reach the firmware, the host
// code and the simulator alike.
#include "Fx2Registers.h"
#include "fx2_boot.h"
#include "helper_protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(ProtocolHeader, AddressesTheRegistersTheMapNames)
{
    EXPECT_EQ(fx2::reg::CPUCS, 0xE600);
    EXPECT_EQ(fx2::reg::CPUCS_8051RES, 0x01);
    EXPECT_EQ(fx2::reg::USBCS, 0xE680);
    EXPECT_EQ(fx2::sfr::EXIF, 0x91);
    EXPECT_EQ(fx2::sfr::EXIF_USBINT, 0x10);
}

TEST(ProtocolHeader, VendorRequestsGoToTheDevice)
{
    EXPECT_EQ(HELPER_REQTYPE_VENDOR_OUT, 0x40);
    EXPECT_EQ(HELPER_REQTYPE_VENDOR_IN, 0xC0);
}

TEST(ProtocolHeader, BootHeaderFieldsAreWordsInsideTheHeader)
{
    EXPECT_EQ(BOOT_MARKER_OFFSET, 0);
    EXPECT_EQ(BOOT_VID_OFFSET, BOOT_MARKER_OFFSET + 1);
    EXPECT_EQ(BOOT_PID_OFFSET, BOOT_VID_OFFSET + 2);
    EXPECT_EQ(BOOT_DID_OFFSET, BOOT_PID_OFFSET + 2);
    EXPECT_EQ(BOOT_CONFIG_OFFSET, BOOT_DID_OFFSET + 2);
    EXPECT_EQ(BOOT_HEADER_LENGTH, BOOT_CONFIG_OFFSET + 1);
}

TEST(ProtocolHeader, BlankMarkerIsNeitherValidMarker)
{
    EXPECT_NE(BOOT_MARKER_BLANK, BOOT_MARKER_IDS);
    EXPECT_NE(BOOT_MARKER_BLANK, BOOT_MARKER_FIRMWARE);
}

} // namespace
