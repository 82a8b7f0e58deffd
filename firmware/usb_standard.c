// SPDX-License-Identifier: MIT
// Standard requests on EP0 (USB 2.0 chapter 9), each answered at once without waiting on
// anything but EP0 itself. What this device does not have (strings, endpoints besides EP0,
// remote wake-up, test modes, other configurations, the device qualifier) is refused with a
// STALL. SET_ADDRESS is served by the core and never reaches this file (usb_control.c).
#include "usb_standard.h"

#include "fx2_boot.h"
#include "fx2regs.h"
#include "usb_ch9.h"
#include "usb_control.h"

#define OUR_CONFIGURATION 1

// Both descriptors happen to be 18 bytes long (the configuration with its interface).
#define DESCRIPTOR_LENGTH USB_DT_DEVICE_LENGTH
_Static_assert(USB_DT_CONFIGURATION_LENGTH + USB_DT_INTERFACE_LENGTH == DESCRIPTOR_LENGTH,
               "the configuration with its interface is as long as the device descriptor");
#define REFUSE 0xFF

// The setup data pointer sends tables from even addresses only (TRM 8.7). The build places
// them at DESCRIPTORS_AT, at the end of the 2 KB the code may fill, and checks that the code
// stays below them; both lie in one 256-byte page, so that one high byte serves both.
_Static_assert(DESCRIPTORS_AT + 2 * DESCRIPTOR_LENGTH == 0x0800, "the descriptors end the 2 KB");
_Static_assert(DESCRIPTORS_AT % 2 == 0 && DESCRIPTOR_LENGTH % 2 == 0, "word-aligned tables");
_Static_assert((DESCRIPTORS_AT & 0xFF) + 2 * DESCRIPTOR_LENGTH <= 0x100, "one page");

// clang-format off
static const __code __at(DESCRIPTORS_AT) uint8_t descriptors[2 * DESCRIPTOR_LENGTH] = {
    // device: the bare controller's identity until the start-up puts the boot header's in
    DESCRIPTOR_LENGTH, USB_DT_DEVICE,
    0x00, 0x02,          // USB 2.0
    USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, // like the core's own device
    EP0BUF_SIZE,         // bMaxPacketSize0
    FX2_DEFAULT_VENDOR_ID & 0xFF, FX2_DEFAULT_VENDOR_ID >> 8,
    FX2_DEFAULT_PRODUCT_ID & 0xFF, FX2_DEFAULT_PRODUCT_ID >> 8,
    FX2_DEFAULT_DEVICE_RELEASE & 0xFF, FX2_DEFAULT_DEVICE_RELEASE >> 8,
    0, 0, 0,             // no strings
    1,                   // one configuration
    // configuration
    USB_DT_CONFIGURATION_LENGTH, USB_DT_CONFIGURATION,
    DESCRIPTOR_LENGTH, 0, // wTotalLength, the interface's 9 bytes included
    1,                   // one interface
    OUR_CONFIGURATION,
    0,                   // no string
    0x80,                // bus-powered, no remote wake-up
    50,                  // 100 mA
    USB_DT_INTERFACE_LENGTH, USB_DT_INTERFACE,
    0, 0,                // interface 0, alternate setting 0
    0,                   // no endpoints besides EP0
    USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC,
    0,
};
// clang-format on

#define DEVICE_IDS 8 // idVendor, idProduct, bcdDevice: three little-endian words
#define DEVICE_IDS_LENGTH 6
#define HEADER_IDS BOOT_VID_OFFSET // the same three words, in the same order

// The FX2's code RAM is also its data RAM, so the descriptor's IDs are written in place. In
// assembly for the image's size: the header is read with MOVX @R1 from the page MPAGE selects.
void usb_standard_adopt_ids(void) __naked
{
    // clang-format off
    __asm
    mov     _MPAGE,#(_EP0BUF >> 8)
    mov     r1,#(_EP0BUF + HEADER_IDS)
    mov     dptr,#(DESCRIPTORS_AT + DEVICE_IDS)
00001$:
    movx    a,@r1
    movx    @dptr,a
    inc     r1
    inc     dptr
    cjne    r1,#(_EP0BUF + HEADER_IDS + DEVICE_IDS_LENGTH),00001$
    ret
    __endasm;
    // clang-format on
}

// The host configured the core's device before it loaded this firmware, and no register
// tells which configuration it chose; 1 is the only one the device offers, so what is kept
// is whether the host has since set configuration 0 (a bit starts at 0 without any code).
static __bit unconfigured;

// The host enumerated the core's Default USB Device, whose interface 0 has alternate settings
// 0-3 (TRM Appendix A). A driver bound to it keeps those descriptors and may select any of
// them, so they are accepted and remembered; this firmware has no endpoints to switch.
#define DEFAULT_ALTERNATE_SETTINGS 4 // a power of two, so that one mask tests the range
static uint8_t alternate_setting;

// The setup data pointer sends the descriptor by itself, as long as the descriptor says and no
// longer than the host asked, in as many packets as it takes (TRM 2.3.4.1, 8.7).
static uint8_t send_descriptor(void)
{
    uint8_t table = (uint8_t)DESCRIPTORS_AT;
    uint8_t type = (uint8_t)(setup.value >> 8);
    if (type == USB_DT_CONFIGURATION)
        table += DESCRIPTOR_LENGTH;
    else if (type != USB_DT_DEVICE)
        return REFUSE;
    if (setup.length == 0)
        return 0; // no data stage for the core to send
    SUDPTRH = DESCRIPTORS_AT >> 8;
    SUDPTRL = table;
    return 0;
}

// What a request answers: the number of bytes placed in EP0BUF for a request that reads, 0
// for one that does not, or REFUSE. GET_STATUS reads 0 for all this device has: no self
// power, no remote wake-up, and EP0's halt never outlives a transfer.
static uint8_t answer(void)
{
    uint8_t recipient = setup.request_type & USB_RECIP_MASK;
    uint8_t index = (uint8_t)setup.index;
    __bit present; // the device, interface 0 or endpoint 0 (either direction), named as USB asks

    if (recipient == USB_RECIP_ENDPOINT)
        index &= ~USB_ENDPOINT_DIR_IN;
    present = recipient <= USB_RECIP_ENDPOINT && (index | (uint8_t)(setup.index >> 8)) == 0;

    EP0BUF[0] = 0;
    EP0BUF[1] = 0;
    switch (setup.request) {
    case USB_REQ_GET_STATUS:
        if (present)
            return 2;
        break;
    case USB_REQ_CLEAR_FEATURE:
    case USB_REQ_SET_FEATURE:
        // ENDPOINT_HALT on EP0 is accepted as a no-op: EP0 clears its own STALL.
        if (present && recipient == USB_RECIP_ENDPOINT && setup.value == USB_FEATURE_ENDPOINT_HALT)
            return 0;
        break;
    case USB_REQ_GET_DESCRIPTOR: return send_descriptor();
    case USB_REQ_GET_CONFIGURATION: EP0BUF[0] = !unconfigured; return 1;
    case USB_REQ_SET_CONFIGURATION:
        // wValue 0 or 1, tested as one expression for the image's size.
        if ((((uint8_t)setup.value & (uint8_t)~OUR_CONFIGURATION) | (uint8_t)(setup.value >> 8)) == 0) {
            unconfigured = (uint8_t)setup.value == 0;
            return 0;
        }
        break;
    case USB_REQ_GET_INTERFACE:
        if (present) {
            EP0BUF[0] = alternate_setting;
            return 1;
        }
        break;
    case USB_REQ_SET_INTERFACE:
        if (present &&
            (((uint8_t)setup.value & (uint8_t) ~(DEFAULT_ALTERNATE_SETTINGS - 1)) | (uint8_t)(setup.value >> 8)) == 0) {
            alternate_setting = (uint8_t)setup.value;
            return 0;
        }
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
