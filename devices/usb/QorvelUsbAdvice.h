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
 * program); 0 when the request reached the board, whatever its outcome. */
int QorvelUsbUnreachable(uint32_t device) QORVEL_USB_NOEXCEPT;

#ifdef __cplusplus
}
#endif
