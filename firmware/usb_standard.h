// SPDX-License-Identifier: MIT
// The standard USB requests a host may still send once the firmware owns EP0, answered
// with descriptors that carry the identity the board enumerated with.
#ifndef USB_STANDARD_H
#define USB_STANDARD_H

#include <stdint.h>

// Puts the IDs of a C0 boot header held in EP0BUF (vendor, product and device release) into
// the device descriptor.
void usb_standard_adopt_ids(void);

void usb_standard_serve(void);

#endif
