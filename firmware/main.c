// SPDX-License-Identifier: MIT
// Helper firmware for KV-4810 boards: loaded into RAM by the host over request 0xA0, it
// takes over EP0 without re-enumerating (the host reuses the same device 20 ms after the
// release) and serves the boot EEPROM through vendor request 0xA2.
//
// Start-up takes about 1.5 ms: up to two I2C probes and an 8-byte header read at 100 kHz.
// The CPU stays at the reset clock (12 MHz); nothing here depends on a faster one.
//
// Memory map (FX2, 8 KB of code/data RAM at 0x0000-0x1FFF):
//   0x0000-...   code, written by the load (size in the generated board/VendAxes.cpp)
//   0x07C0-0x07FF the USB descriptors, written by the load; the build fails when the code
//                reaches them; the start-up writes the device descriptor's IDs in place
//   no XDATA variables: every variable lives in the 8051's internal RAM, which the load
//                does not touch; the stack follows them there
//   0xE600-0xE7FF control registers, EP0BUF; written as registers only
#include "eeprom.h"
#include "fx2_boot.h"
#include "fx2regs.h"
#include "usb_control.h"
#include "usb_standard.h"

// The core enumerated with the C0 header's IDs when it held one, else with its defaults,
// which the descriptor holds as loaded; the descriptor must repeat whichever it was.
static void adopt_boot_identity(void)
{
    // eeprom_address starts at 0 (BOOT_HEADER_ADDR), like every variable.
    if (eeprom_detect() && eeprom_read(BOOT_HEADER_LENGTH) && EP0BUF[BOOT_MARKER_OFFSET] == BOOT_MARKER_IDS)
        usb_standard_adopt_ids();
}

void main(void)
{
    usb_control_take_over();
    adopt_boot_identity();
    for (;;)
        usb_control_poll();
}
