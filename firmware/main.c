// SPDX-License-Identifier: MIT
// Helper firmware for KV-4810 boards: loaded into RAM by the host over request 0xA0, it
// takes over EP0 without re-enumerating (the host reuses the same device 20 ms after the
// release) and serves the boot EEPROM through vendor request 0xA2.
//
// Start-up takes about 2 ms: two I2C probes and an 8-byte header read at 100 kHz.
// The CPU stays at the reset clock (12 MHz); nothing here depends on a faster one.
//
// Memory map (FX2, 8 KB of code/data RAM at 0x0000-0x1FFF):
//   0x0000-...   code and constant descriptors, all written by the load (size in the
//                generated board/VendAxes.cpp; the build fails past 0x2000)
//   no XDATA variables: every variable lives in the 8051's internal RAM, which the load
//                does not touch; the stack follows them there (internal 0x08-0xFF)
//   0xE600-0xE7FF control registers, EP0BUF; written as registers only
#include "eeprom.h"
#include "usb_control.h"
#include "usb_standard.h"

#define kHeaderLength 8
#define kBootHeaderWithIds 0xC0
#define kDefaultVendorId 0x04B4
#define kDefaultProductId 0x8613
// The bare controller's bcdDevice depends on the silicon revision; this is the one seen
// on a board of ours' kind (UNCONFIRMED for other revisions).
#define kDefaultDeviceRelease 0xA001

static uint16_t header_word(const uint8_t* header, uint8_t offset)
{
    return (uint16_t)(header[offset] | (header[offset + 1] << 8));
}

// The core enumerated with the C0 header's IDs when it held one, else with its defaults;
// the descriptors must repeat whichever it was.
static void adopt_boot_identity(void)
{
    uint8_t header[kHeaderLength];
    if (eeprom_detect() && eeprom_read(0, header, kHeaderLength)
        && header[0] == kBootHeaderWithIds)
        usb_standard_set_identity(header_word(header, 1), header_word(header, 3),
                                  header_word(header, 5));
    else
        usb_standard_set_identity(kDefaultVendorId, kDefaultProductId, kDefaultDeviceRelease);
}

void main(void)
{
    usb_control_take_over();
    adopt_boot_identity();
    for (;;)
        usb_control_poll();
}
