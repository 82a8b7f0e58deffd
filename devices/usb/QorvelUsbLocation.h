/* SPDX-License-Identifier: MIT */
/* Where a board of the libusb device library is plugged in, and the vendor ID it reports, for
 * a program that names boards to its user. Linux only; neither talks to the board. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes "bus B port P.Q" (the bus and the hub ports from the root down), NUL-terminated, into
 * `buf`. Returns 0 on success; the status of QueryDeviceInfo for an index without a board (5) or
 * whose board has gone (4); 2 when `buf` is null or `size` is too small for the text and its NUL,
 * in which case nothing is written. */
uint32_t QorvelUsbLocation(uint32_t device, char* buf, uint32_t size);

/* Reports the USB vendor ID the board at `device` came up with in *vendorId; the statuses are
 * those of QorvelUsbLocation (2 for a null vendorId). */
uint32_t QorvelUsbVendorId(uint32_t device, uint32_t* vendorId);

#ifdef __cplusplus
}
#endif
