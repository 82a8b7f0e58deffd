// SPDX-License-Identifier: MIT
// The standard USB requests a host may still send once the firmware owns EP0, answered
// with descriptors that carry the identity the board enumerated with.
#ifndef USB_STANDARD_H
#define USB_STANDARD_H

#include <stdint.h>

#include "usb_control.h"

// The IDs the device descriptor reports.
void usb_standard_set_identity(uint16_t vendor_id, uint16_t product_id, uint16_t device_release);

void usb_standard_serve(const struct setup_packet* setup);

#endif
