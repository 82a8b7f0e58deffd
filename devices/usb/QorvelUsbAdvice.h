/* SPDX-License-Identifier: MIT */
/* What the libusb device library knows beyond its status numbers, for a program that wants to
 * tell the user why boards cannot be reached. Linux only; none of these talks to a board. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define QORVEL_USB_NOEXCEPT noexcept
#else
#define QORVEL_USB_NOEXCEPT
#endif

/* 0 when libusb is initialised, else the libusb error that prevented it (libusb_init is tried
 * again at each GetDevices until it succeeds). */
int QorvelUsbInitError(void) QORVEL_USB_NOEXCEPT;

/* The number of present boards whose last open, by any of the four functions, was refused for
 * lack of permission (no udev rule for them). */
uint32_t QorvelUsbDeniedCount(void) QORVEL_USB_NOEXCEPT;

/* 1 when the last request to `device` failed before reaching the board: no board holds the
 * index, or it could not be opened (permission denied, gone) or claimed (busy in another
 * program or session), or an EEPROM write was refused (kStatusNotKv4810); 0 when the request
 * reached the board, whatever its outcome. */
int QorvelUsbUnreachable(uint32_t device) QORVEL_USB_NOEXCEPT;

/* The user knows the board at `device` to be a KV-4810: EEPROM writes to it are sent even when
 * it came up as the bare controller with an EEPROM that holds no KV-4810 header, for as long as
 * the board keeps its index. Sends nothing. Returns 0, or 5 when no board holds the index. */
uint32_t QorvelUsbConfirmBoard(uint32_t device) QORVEL_USB_NOEXCEPT;

/* When the last EEPROM write to `device` was refused with kStatusNotKv4810, writes what its
 * EEPROM holds ("no boot header (blank)", "a boot header for 0925:3881 (first byte 00)", ...)
 * and a NUL into `buf` and returns 0; else writes an empty text. 2 when `buf` is null or `size`
 * leaves no room for the text and its NUL. */
uint32_t QorvelUsbRefusal(uint32_t device, char* buf, uint32_t size) QORVEL_USB_NOEXCEPT;

#ifdef __cplusplus
}
#endif
