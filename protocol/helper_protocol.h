/* SPDX-License-Identifier: MIT */
/* What the host and our helper firmware agree on beyond what the FX2 itself defines: the vendor
 * request that reaches the EEPROM and the bit of the controller byte that tells the host to use
 * it. Plain macros, so that SDCC (the helper firmware) and the C++ compilers (the host program
 * and the simulated device library) read the same values. Sources of each fact:
 * docs/fx2-notes.md. The chip's own facts are in fx2/. */
#ifndef HELPER_PROTOCOL_H
#define HELPER_PROTOCOL_H

#include "usb_ch9.h"

/* bmRequestType of our vendor requests, to the device (OUT) and from it (IN). */
#define HELPER_REQTYPE_VENDOR_OUT (USB_TYPE_VENDOR | USB_RECIP_DEVICE)
#define HELPER_REQTYPE_VENDOR_IN (USB_DIR_IN | USB_TYPE_VENDOR | USB_RECIP_DEVICE)

/* Served by the helper firmware once loaded: wValue is the EEPROM address, wIndex 0, the data
 * stage the bytes read or written (fx2-notes §8). */
#define HELPER_REQ_EEPROM 0xA2

/* The bit of USBCS, the "controller byte", that the host tests before it decides how to talk to
 * a board. Clear: the board is an old one and nothing more is asked. Set: the host reads the
 * product ID from the EEPROM with HELPER_REQ_EEPROM. The manual shows this bit as unused; what
 * drives it on a board is unconfirmed (fx2-notes §8). */
#define HELPER_USBCS_EEPROM_BIT 0x40

/* The longest chunk of the helper firmware's table: the host's loader sends each from a scratch
 * copy of this size, since the table itself is never handed to the device library, and the
 * generator of the table (firmware/tools) makes none longer. */
#define HELPER_FIRMWARE_LARGEST_CHUNK 16

#endif
