// SPDX-License-Identifier: MIT
// Standard requests on EP0 (USB 2.0 chapter 9), each answered at once without waiting on
// anything but EP0 itself. What this device does not have (strings, endpoints besides EP0,
// remote wake-up, test modes, other configurations) is refused with a STALL. SET_ADDRESS is
// served by the core and never reaches this file (usb_control.c).
//
// The chip is high-speed capable, so whichever speed the link runs at it has a device qualifier
// and an other-speed configuration (USB 2.0 9.6.2, 9.6.4). This device is the same at both
// speeds: endpoint 0 has 64 bytes at either and there is no other endpoint, so those two say
// what the device descriptor and the configuration say, and the speed need not be read.
#include "usb_standard.h"

#include "fx2_boot.h"
#include "fx2regs.h"
#include "usb_ch9.h"
#include "usb_control.h"

#define OUR_CONFIGURATION 1

// The device descriptor and the configuration with its interface happen to be 18 bytes long.
#define DESCRIPTOR_LENGTH USB_DT_DEVICE_LENGTH
_Static_assert(USB_DT_CONFIGURATION_LENGTH + USB_DT_INTERFACE_LENGTH == DESCRIPTOR_LENGTH,
               "the configuration with its interface is as long as the device descriptor");
#define DEVICE_AT DESCRIPTORS_AT
#define CONFIGURATION_AT (DEVICE_AT + DESCRIPTOR_LENGTH)
#define OTHER_SPEED_AT (CONFIGURATION_AT + DESCRIPTOR_LENGTH)
#define QUALIFIER_AT (OTHER_SPEED_AT + DESCRIPTOR_LENGTH)
#define DESCRIPTORS_END (QUALIFIER_AT + USB_DT_DEVICE_QUALIFIER_LENGTH)

// The setup data pointer sends tables from even addresses only (TRM 8.7). The build places
// them at DESCRIPTORS_AT, at the end of the 2 KB the code may fill, and checks that the code
// stays below them; they lie in one 256-byte page, so that one high byte serves them all.
_Static_assert(DESCRIPTORS_END == 0x0800, "the descriptors end the 2 KB");
_Static_assert(DESCRIPTORS_AT % 2 == 0 && DESCRIPTOR_LENGTH % 2 == 0, "word-aligned tables");
_Static_assert((DESCRIPTORS_AT & 0xFF) + (DESCRIPTORS_END - DESCRIPTORS_AT) <= 0x100, "one page");

// clang-format off
#define CONFIGURATION_BODY \
    DESCRIPTOR_LENGTH, 0, /* wTotalLength, the interface's 9 bytes included */ \
    1,                    /* one interface */ \
    OUR_CONFIGURATION, \
    0,                    /* no string */ \
    0x80,                 /* bus-powered, no remote wake-up */ \
    50,                   /* 100 mA */ \
    USB_DT_INTERFACE_LENGTH, USB_DT_INTERFACE, \
    0, 0,                 /* interface 0, alternate setting 0 */ \
    0,                    /* no endpoints besides EP0 */ \
    USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, \
    0

// What the device descriptor and the qualifier share: the USB release, the class, subclass and
// protocol (like the core's own device), and bMaxPacketSize0.
#define DEVICE_TRAITS \
    0x00, 0x02,           /* USB 2.0 */ \
    USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, \
    EP0BUF_SIZE

static const __code __at(DESCRIPTORS_AT) uint8_t descriptors[DESCRIPTORS_END - DESCRIPTORS_AT] = {
    // device: the bare controller's identity until the start-up puts the boot header's in
    DESCRIPTOR_LENGTH, USB_DT_DEVICE,
    DEVICE_TRAITS,
    FX2_DEFAULT_VENDOR_ID & 0xFF, FX2_DEFAULT_VENDOR_ID >> 8,
    FX2_DEFAULT_PRODUCT_ID & 0xFF, FX2_DEFAULT_PRODUCT_ID >> 8,
    FX2_DEFAULT_DEVICE_RELEASE & 0xFF, FX2_DEFAULT_DEVICE_RELEASE >> 8,
    0, 0, 0,              // no strings
    1,                    // one configuration
    USB_DT_CONFIGURATION_LENGTH, USB_DT_CONFIGURATION, CONFIGURATION_BODY,
    USB_DT_CONFIGURATION_LENGTH, USB_DT_OTHER_SPEED_CONFIG, CONFIGURATION_BODY,
    // device qualifier
    USB_DT_DEVICE_QUALIFIER_LENGTH, USB_DT_DEVICE_QUALIFIER,
    DEVICE_TRAITS,
    1,                    // one configuration at the other speed
    0,
};
// clang-format on

#define DEVICE_IDS 8 // idVendor, idProduct, bcdDevice: three little-endian words
#define DEVICE_IDS_LENGTH 6
#define HEADER_IDS BOOT_VID_OFFSET // the same three words, in the same order

// The FX2's code RAM is also its data RAM, so the descriptor's IDs are written in place. In
// assembly for the firmware's size: the header is read with MOVX @R1 from the page MPAGE selects.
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

// The device, interface 0 or endpoint 0 (either direction), named as USB asks.
static __bit present;

_Static_assert(USB_FEATURE_ENDPOINT_HALT == 0, "a zero wValue names ENDPOINT_HALT");
// The types the descriptor table below covers, 0 to USB_DT_OTHER_SPEED_CONFIG; 0 in it marks a
// type this device does not have, which no table's address can be (they end a page).
#define DESCRIPTOR_TYPES 8
_Static_assert(USB_DT_DEVICE == 1 && USB_DT_CONFIGURATION == 2 && USB_DT_DEVICE_QUALIFIER == 6 &&
                   USB_DT_OTHER_SPEED_CONFIG == DESCRIPTOR_TYPES - 1,
               "the table lists the types in their order");
_Static_assert((DESCRIPTORS_AT & 0xFF) != 0, "no table starts at 0 in its page");
_Static_assert((USB_REQ_CLEAR_FEATURE | (USB_REQ_CLEAR_FEATURE ^ USB_REQ_SET_FEATURE)) == USB_REQ_SET_FEATURE,
               "one bit tells CLEAR_FEATURE from SET_FEATURE");

// Each request is answered with a count of EP0BUF bytes (ep0_reply cuts it to wLength) or
// refused. GET_STATUS reads 0 for all this device has: no self power, no remote wake-up, and
// EP0's halt never outlives a transfer. A descriptor goes out through the setup data pointer,
// as long as the descriptor says and no longer than the host asked, in as many packets as it
// takes (TRM 2.3.4.1, 8.7); a GET_DESCRIPTOR of no length has no data stage for it to send.
// In assembly for the firmware's size, with the request in A and the count of a reply in A.
void usb_standard_serve(void) __naked
{
    // clang-format off
    __asm
    ; In the table of chapter 9 the requests that read have even numbers and the others odd ones;
    ; a direction that does not match is refused before anything changes.
    mov     a,_setup
    rl      a
    xrl     a,(_setup + 1)
    jnb     acc.0,00090$
    ; present: a recipient up to an endpoint (C), and a zero wIndex, bit 7 aside for an endpoint
    mov     a,_setup
    anl     a,#USB_RECIP_MASK
    mov     r7,a
    mov     a,(_setup + 4)
    cjne    r7,#USB_RECIP_ENDPOINT,00001$
    anl     a,#(0xFF - USB_ENDPOINT_DIR_IN)
00001$:
    orl     a,(_setup + 5)
    cjne    r7,#(USB_RECIP_ENDPOINT + 1),00002$ ; only for C
00002$:
    jz      00003$
    clr     c
00003$:
    mov     _present,c
    ; EP0BUF starts with two zeros, and DPTR stays on EP0BUF
    mov     dptr,#(_EP0BUF + 1)
    clr     a
    movx    @dptr,a
    dec     dpl
    movx    @dptr,a
    mov     a,(_setup + 1)
    jnz     00010$
    ; GET_STATUS
    mov     a,#2
00080$:
    ; A bytes if present
    jnb     _present,00090$
00081$:
    mov     dpl,a
    ajmp    _ep0_reply
00090$:
    ajmp    _ep0_stall
00010$:
    mov     r6,a
    orl     a,#(USB_REQ_CLEAR_FEATURE ^ USB_REQ_SET_FEATURE)
    cjne    a,#USB_REQ_SET_FEATURE,00020$
    ; ENDPOINT_HALT on EP0 is accepted as a no-op: EP0 clears its own STALL.
    cjne    r7,#USB_RECIP_ENDPOINT,00090$
    mov     a,(_setup + 2)
    orl     a,(_setup + 3)
    jz      00080$          ; A = 0: no data stage
    sjmp    00090$
00020$:
    mov     a,r6
    cjne    a,#USB_REQ_GET_DESCRIPTOR,00030$
    ; the table of where each descriptor type starts (0: none), read as code
    mov     a,(_setup + 3)
    add     a,#(0x100 - DESCRIPTOR_TYPES) ; C: a type past the table
    jc      00090$
    add     a,#(DESCRIPTOR_TYPES + 00026$ - 00024$)
    movc    a,@a+pc
00024$:
    jz      00090$
    mov     r6,a
00025$:
    mov     a,(_setup + 6)
    orl     a,(_setup + 7)
    jz      00081$
    mov     dptr,#_SUDPTRH
    mov     a,#(DESCRIPTORS_AT >> 8)
    movx    @dptr,a
    inc     dptr            ; SUDPTRL, 0xE6B4, follows SUDPTRH
    mov     a,r6
    movx    @dptr,a
    clr     a
    sjmp    00081$
00030$:
    cjne    a,#USB_REQ_GET_CONFIGURATION,00040$
    mov     c,_unconfigured
    cpl     c
    clr     a
    rlc     a
    sjmp    00070$
00040$:
    cjne    a,#USB_REQ_SET_CONFIGURATION,00050$
    ; wValue 0 or 1
    mov     a,(_setup + 2)
    anl     a,#(0xFF - OUR_CONFIGURATION)
    orl     a,(_setup + 3)
    jnz     00090$
    mov     a,(_setup + 2)
    cjne    a,#OUR_CONFIGURATION,00041$ ; only for C: wValue is 0
00041$:
    mov     _unconfigured,c
    clr     a
    sjmp    00081$
00050$:
    cjne    a,#USB_REQ_GET_INTERFACE,00060$
    jnb     _present,00090$
    mov     a,_alternate_setting
00070$:
    ; one byte, A, in EP0BUF
    movx    @dptr,a
    mov     a,#1
    sjmp    00081$
00060$:
    cjne    a,#USB_REQ_SET_INTERFACE,00090$
    mov     a,(_setup + 2)
    anl     a,#(0x100 - DEFAULT_ALTERNATE_SETTINGS)
    orl     a,(_setup + 3)
    jnz     00090$
    jnb     _present,00090$
    mov     _alternate_setting,(_setup + 2)
    ajmp    00081$          ; A = 0: no data stage
00026$:
    .db     0
    .db     DEVICE_AT & 0xFF                ; USB_DT_DEVICE
    .db     CONFIGURATION_AT & 0xFF         ; USB_DT_CONFIGURATION
    .db     0, 0, 0                         ; string, interface, endpoint
    .db     QUALIFIER_AT & 0xFF             ; USB_DT_DEVICE_QUALIFIER
    .db     OTHER_SPEED_AT & 0xFF           ; USB_DT_OTHER_SPEED_CONFIG
    __endasm;
    // clang-format on
}
