// SPDX-License-Identifier: MIT
// Standard requests on EP0 (USB 2.0 chapter 9), each answered at once without waiting on
// anything but EP0 itself. What this device does not have (strings, endpoints besides EP0,
// remote wake-up, test modes, other configurations or alternate settings) is refused with a
// STALL. SET_ADDRESS is served by the core and never arrives here.
#include "usb_standard.h"

#include "fx2regs.h"
#include "helper_protocol.h"
#include "usb_control.h"

#define GET_STATUS 0x00
#define CLEAR_FEATURE 0x01
#define SET_FEATURE 0x03
#define GET_DESCRIPTOR 0x06
#define GET_CONFIGURATION 0x08
#define SET_CONFIGURATION 0x09
#define GET_INTERFACE 0x0A
#define SET_INTERFACE 0x0B

#define RECIPIENT_MASK 0x1F
#define RECIPIENT_DEVICE 0x00
#define RECIPIENT_INTERFACE 0x01
#define RECIPIENT_ENDPOINT 0x02

#define DESCRIPTOR_DEVICE 0x01
#define DESCRIPTOR_CONFIGURATION 0x02
#define DESCRIPTOR_INTERFACE 0x04
#define FEATURE_ENDPOINT_HALT 0x00
#define ENDPOINT_DIRECTION 0x80
#define OUR_CONFIGURATION 1

// Both descriptors happen to be 18 bytes long (the configuration with its interface).
#define DESCRIPTOR_LENGTH 18
#define REFUSE 0xFF

// The bare controller's bcdDevice depends on the silicon revision; this is the one seen on a
// board of ours' kind (UNCONFIRMED for other revisions).
static const __code uint8_t descriptors[2 * DESCRIPTOR_LENGTH] = {
    // device: the bare controller's identity until the start-up puts the boot header's in
    DESCRIPTOR_LENGTH, DESCRIPTOR_DEVICE,
    0x00, 0x02,          // USB 2.0
    0xFF, 0xFF, 0xFF,    // vendor class, like the core's own device
    EP0BUF_SIZE,         // bMaxPacketSize0
    0xB4, 0x04,          // idVendor 0x04B4
    0x13, 0x86,          // idProduct 0x8613
    0x01, 0xA0,          // bcdDevice 0xA001
    0, 0, 0,             // no strings
    1,                   // one configuration
    // configuration
    9, DESCRIPTOR_CONFIGURATION,
    DESCRIPTOR_LENGTH, 0, // wTotalLength, the interface's 9 bytes included
    1,                   // one interface
    OUR_CONFIGURATION,
    0,                   // no string
    0x80,                // bus-powered, no remote wake-up
    50,                  // 100 mA
    9, DESCRIPTOR_INTERFACE,
    0, 0,                // interface 0, alternate setting 0
    0,                   // no endpoints besides EP0
    0xFF, 0xFF, 0xFF,
    0,
};

#define DEVICE_IDS 8  // idVendor, idProduct, bcdDevice: three little-endian words
#define DEVICE_IDS_LENGTH 6
#define HEADER_IDS BOOT_VID_OFFSET  // the same three words, in the same order

// The FX2's code RAM is also its data RAM, so the descriptor's IDs are written in place.
void usb_standard_adopt_ids(void)
{
    __xdata uint8_t* ids = (__xdata uint8_t*)(uint16_t)(descriptors + DEVICE_IDS - HEADER_IDS);
    uint8_t i = HEADER_IDS;
    do
        ids[i] = EP0BUF[i];
    while (++i != HEADER_IDS + DEVICE_IDS_LENGTH);
}

// The host configured the core's device before it loaded this firmware, and no register
// tells which configuration it chose; 1 is the only one the device offers, so what is kept
// is whether the host has since set configuration 0 (a bit starts at 0 without any code).
static __bit unconfigured;

static uint8_t copy_descriptor(void)
{
    uint8_t i = 0;
    uint8_t from = (uint8_t)(setup.value >> 8);
    if (from == DESCRIPTOR_CONFIGURATION)
        from = DESCRIPTOR_LENGTH;
    else if (from == DESCRIPTOR_DEVICE)
        from = 0;
    else
        return REFUSE;
    do
        EP0BUF[i] = descriptors[from + i];
    while (++i != DESCRIPTOR_LENGTH);
    return DESCRIPTOR_LENGTH;
}

// What a request answers: the number of bytes placed in EP0BUF for a request that reads, 0
// for one that does not, or REFUSE. GET_STATUS reads 0 for all this device has: no self
// power, no remote wake-up, and EP0's halt never outlives a transfer.
static uint8_t answer(void)
{
    uint8_t recipient = setup.request_type & RECIPIENT_MASK;
    uint8_t index = (uint8_t)setup.index;
    __bit present;  // the device, interface 0 or endpoint 0 (either direction), named as USB asks

    if (recipient == RECIPIENT_ENDPOINT)
        index &= ~ENDPOINT_DIRECTION;
    present = recipient <= RECIPIENT_ENDPOINT && (index | (uint8_t)(setup.index >> 8)) == 0;

    EP0BUF[0] = 0;
    EP0BUF[1] = 0;
    switch (setup.request) {
    case GET_STATUS:
        if (present)
            return 2;
        break;
    case CLEAR_FEATURE:
    case SET_FEATURE:
        // ENDPOINT_HALT on EP0 is accepted as a no-op: EP0 clears its own STALL.
        if (present && recipient == RECIPIENT_ENDPOINT && setup.value == FEATURE_ENDPOINT_HALT)
            return 0;
        break;
    case GET_DESCRIPTOR:
        return copy_descriptor();
    case GET_CONFIGURATION:
        EP0BUF[0] = !unconfigured;
        return 1;
    case SET_CONFIGURATION:
        if ((uint8_t)(setup.value >> 8) == 0 && (uint8_t)setup.value <= OUR_CONFIGURATION) {
            unconfigured = (uint8_t)setup.value == 0;
            return 0;
        }
        break;
    case GET_INTERFACE:
        if (present)
            return 1;
        break;
    case SET_INTERFACE:
        if (present && setup.value == 0)
            return 0;
        break;
    }
    return REFUSE;
}

void usb_standard_serve(void)
{
    uint8_t count;
    // In chapter 9's table the requests that read have even numbers and the others odd ones;
    // a direction that does not match is refused before anything changes.
    if (!((setup.request_type >> 7 ^ setup.request) & 1)) {
        ep0_stall();
        return;
    }
    count = answer();
    if (count == REFUSE)
        ep0_stall();
    else
        ep0_reply(count);
}
