/* SPDX-License-Identifier: MIT */
/* What the FX2's boot ROM does before any firmware of ours runs: the request it serves itself,
 * where it looks for the EEPROM, the boot header it reads there and the identity it enumerates
 * with when it finds none. Plain macros, so that SDCC and the C++ compilers read the same
 * values. Sources of each fact: docs/fx2-notes.md. */
#ifndef FX2_BOOT_H
#define FX2_BOOT_H

/* Served by the controller itself, whether the 8051 runs or not: wValue is a RAM or register
 * address, wIndex 0, the data stage the bytes (fx2-notes §5). */
#define FX2_REQ_RAM 0xA0

/* The bare controller's identity, with no valid boot header (fx2-notes §4). */
#define FX2_DEFAULT_VENDOR_ID 0x04B4
#define FX2_DEFAULT_PRODUCT_ID 0x8613
/* The bare controller's bcdDevice depends on the silicon revision; this is the one seen on a
 * board of ours' kind (UNCONFIRMED for other revisions). */
#define FX2_DEFAULT_DEVICE_RELEASE 0xA001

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
#define BOOT_MARKER_BLANK 0x00    /* no valid marker: the bare controller */

/* 7-bit I2C addresses the boot ROM probes, in this order (fx2-notes §4). */
#define EEPROM_I2C_ONE_BYTE_ADDR 0x50
#define EEPROM_I2C_TWO_BYTE_ADDR 0x51

#endif
