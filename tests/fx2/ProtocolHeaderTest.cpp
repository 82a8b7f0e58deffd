// SPDX-License-Identifier: MIT
// The chip's facts and our protocol, against the values the reference manual and the USB
// specification give: a slip in a table or a header would otherwise reach the firmware, the host
// code and the simulator alike.
#include "Fx2Registers.h"
#include "fx2_boot.h"
#include "helper_protocol.h"
#include "usb_ch9.h"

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

// Every other test names these values; here they meet the numbers on the wire.
TEST(ProtocolHeader, RequestsAndTheControllerByteBitAreTheAgreedOnes)
{
    EXPECT_EQ(FX2_REQ_RAM, 0xA0);
    EXPECT_EQ(HELPER_REQ_EEPROM, 0xA2);
    EXPECT_EQ(HELPER_USBCS_EEPROM_BIT, 0x40);
}

TEST(ProtocolHeader, BootRomFactsAreTheManuals)
{
    EXPECT_EQ(FX2_DEFAULT_VENDOR_ID, 0x04B4);
    EXPECT_EQ(FX2_DEFAULT_PRODUCT_ID, 0x8613);
    EXPECT_EQ(BOOT_HEADER_ADDR, 0);
    EXPECT_EQ(BOOT_MARKER_IDS, 0xC0);
    EXPECT_EQ(BOOT_MARKER_FIRMWARE, 0xC2);
    EXPECT_EQ(EEPROM_I2C_ONE_BYTE_ADDR, 0x50);
    EXPECT_EQ(EEPROM_I2C_TWO_BYTE_ADDR, 0x51);
}

TEST(ProtocolHeader, ChapterNineCodesAreTheUsbSpecifications)
{
    EXPECT_EQ(USB_DIR_IN, 0x80);
    EXPECT_EQ(USB_TYPE_CLASS, 0x20);
    EXPECT_EQ(USB_TYPE_VENDOR, 0x40);
    EXPECT_EQ(USB_RECIP_INTERFACE, 0x01);
    EXPECT_EQ(USB_RECIP_ENDPOINT, 0x02);
    EXPECT_EQ(USB_RECIP_OTHER, 0x03);
    EXPECT_EQ(USB_REQ_GET_STATUS, 0x00);
    EXPECT_EQ(USB_REQ_CLEAR_FEATURE, 0x01);
    EXPECT_EQ(USB_REQ_SET_FEATURE, 0x03);
    EXPECT_EQ(USB_REQ_SET_ADDRESS, 0x05);
    EXPECT_EQ(USB_REQ_GET_DESCRIPTOR, 0x06);
    EXPECT_EQ(USB_REQ_SET_DESCRIPTOR, 0x07);
    EXPECT_EQ(USB_REQ_GET_CONFIGURATION, 0x08);
    EXPECT_EQ(USB_REQ_SET_CONFIGURATION, 0x09);
    EXPECT_EQ(USB_REQ_GET_INTERFACE, 0x0A);
    EXPECT_EQ(USB_REQ_SET_INTERFACE, 0x0B);
    EXPECT_EQ(USB_REQ_SYNCH_FRAME, 0x0C);
    EXPECT_EQ(USB_FEATURE_ENDPOINT_HALT, 0x00);
    EXPECT_EQ(USB_FEATURE_DEVICE_REMOTE_WAKEUP, 0x01);
    EXPECT_EQ(USB_FEATURE_TEST_MODE, 0x02);
    EXPECT_EQ(USB_DT_DEVICE, 0x01);
    EXPECT_EQ(USB_DT_CONFIGURATION, 0x02);
    EXPECT_EQ(USB_DT_STRING, 0x03);
    EXPECT_EQ(USB_DT_INTERFACE, 0x04);
    EXPECT_EQ(USB_DT_DEVICE_QUALIFIER, 0x06);
    EXPECT_EQ(USB_DT_DEVICE_LENGTH, 18);
    EXPECT_EQ(USB_DT_CONFIGURATION_LENGTH, 9);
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
