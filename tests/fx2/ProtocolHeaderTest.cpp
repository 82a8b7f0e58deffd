// SPDX-License-Identifier: MIT
// The protocol header names registers and a boot header layout that the register map and the
// EEPROM model also describe; the two must not drift apart.
#include "Fx2Registers.h"
#include "helper_protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(ProtocolHeader, AddressesTheRegistersTheMapNames)
{
    EXPECT_EQ(HELPER_CPUCS_ADDR, sim::reg::CPUCS);
    EXPECT_EQ(HELPER_USBCS_ADDR, sim::reg::USBCS);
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
