/* SPDX-License-Identifier: MIT */
/* Where a simulated board sits and the vendor ID it reports, in the shape of the libusb device
 * library's QorvelUsbLocation.h. Rack slot n is "bus 0 port n+1": Linux numbers its buses from 1,
 * so a simulated place never reads like a real one. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes "bus 0 port P", NUL-terminated, into `buf`. Returns 0 on success, 5 for an empty slot,
 * 4 for an unplugged board, 2 when `buf` is null or `size` too small for the text and its NUL. */
uint32_t QorvelSimLocation(uint32_t device, char* buf, uint32_t size);

/* Reports the vendor ID the board came up with; the statuses are those of QorvelSimLocation. */
uint32_t QorvelSimVendorId(uint32_t device, uint32_t* vendorId);

#ifdef __cplusplus
}
#endif
