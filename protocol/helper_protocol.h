/* SPDX-License-Identifier: MIT */
/* What the host and the board agree on: the vendor requests on endpoint 0, the registers the
 * host reaches through the controller, the boot header in the EEPROM and where the EEPROM sits
 * on the I2C bus. Plain macros, so that SDCC (the helper firmware) and the C++ compilers (the
 * host program and the simulator) read the same values. Sources of each fact: docs/fx2-notes.md. */
#ifndef HELPER_PROTOCOL_H
#define HELPER_PROTOCOL_H

/* bmRequestType of the vendor requests, to the device (OUT) and from it (IN). */
#define HELPER_REQTYPE_VENDOR_OUT 0x40
#define HELPER_REQTYPE_VENDOR_IN 0xC0

/* Served by the controller itself, whether the 8051 runs or not: wValue is a RAM or register
 * address, wIndex 0, the data stage the bytes (fx2-notes §5). */
#define HELPER_REQ_RAM 0xA0
/* Served by the helper firmware once loaded: wValue is the EEPROM address, wIndex 0, the data
 * stage the bytes read or written (fx2-notes §8). */
#define HELPER_REQ_EEPROM 0xA2

/* CPUCS: writing HELPER_CPUCS_HOLD holds the 8051 in reset, HELPER_CPUCS_RUN releases it. */
#define HELPER_CPUCS_ADDR 0xE600
#define HELPER_CPUCS_HOLD 0x01
#define HELPER_CPUCS_RUN 0x00
/* USBCS, the "controller byte" the host reads before it decides how to talk to a board. */
#define HELPER_USBCS_ADDR 0xE680
/* The USBCS bit the host tests. Clear: the board is an old one and nothing more is asked. Set:
 * the host reads the product ID from the EEPROM with HELPER_REQ_EEPROM. The manual shows this
 * bit as unused; what drives it on a board is unconfirmed (fx2-notes §8). */
#define HELPER_USBCS_EEPROM_BIT 0x40

/* The boot header at EEPROM address 0 (fx2-notes §4): a marker, then vendor, product and device
 * IDs low byte first, then the configuration byte. */
#define BOOT_HEADER_ADDR 0
#define BOOT_HEADER_LENGTH 8
#define BOOT_MARKER_OFFSET 0
#define BOOT_VID_OFFSET 1
#define BOOT_PID_OFFSET 3
#define BOOT_DID_OFFSET 5
#define BOOT_CONFIG_OFFSET 7
#define BOOT_MARKER_IDS 0xC0      /* IDs only: the controller's own device answers with them */
#define BOOT_MARKER_FIRMWARE 0xC2 /* IDs, then firmware records the boot ROM loads and runs */
#define BOOT_MARKER_BLANK 0x00    /* what a wipe writes: no valid marker, the bare controller */

/* 7-bit I2C addresses the boot ROM probes, in this order (fx2-notes §4). */
#define EEPROM_I2C_ONE_BYTE_ADDR 0x50
#define EEPROM_I2C_TWO_BYTE_ADDR 0x51

#endif
