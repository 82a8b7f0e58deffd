// SPDX-License-Identifier: MIT
// Endpoint 0 served by polling USBIRQ.SUDAV in the main loop, with interrupts left off.
// Polling suits a firmware that does one thing at a time: EEPROM work takes milliseconds
// (5 ms per write piece), and while it runs the data-stage waits watch USBIRQ themselves,
// so a SETUP that replaces the current one is noticed as soon as an ISR could have.
// HSNAK is cleared only once EP0BUF has been consumed, so a new transfer can never
// overwrite data not yet used.
#include "usb_control.h"

#include "eeprom_request.h"
#include "fx2_boot.h"
#include "fx2regs.h"
#include "usb_ch9.h"
#include "usb_standard.h"

#define NEW_SETUP (USBIRQ_SUDAV | USBIRQ_SUTOK)

struct setup_packet setup;

void usb_control_take_over(void)
{
    // DISCON stays 0: the host keeps the enumeration it made.
    USBCS = USBCS_RENUM;
    // The 0xA0 request that released the core left a SETUP flagged; it is not ours.
    EXIF &= (uint8_t)~EXIF_USBINT;
    USBIRQ = NEW_SETUP;
    // Whether USBIRQ latches without its enable bit is not settled in what we could read
    // (UNCONFIRMED); the enable covers both readings and raises no interrupt, since EUSB
    // and EA stay 0.
    USBIE = USBIRQ_SUDAV;
    // Endpoint 0 packets are at most 64 bytes, so the high byte of every count is 0.
    EP0BCH = 0;
    // A CPU reset leaves the USB registers as the firmware before this one set them, and the
    // descriptors go out through the setup data pointer's automatic mode.
    SUDPTRCTL = SUDPTRCTL_SDPAUTO;
}

// Copies SETUPDAT into `setup`. In assembly for the image's size: SETUPDAT is read with
// MOVX @R1 from the page MPAGE selects.
static void copy_setup(void) __naked
{
    // clang-format off
    __asm
    mov     _MPAGE,#(_SETUPDAT >> 8)
    mov     r1,#_SETUPDAT
    mov     r0,#_setup
00001$:
    movx    a,@r1
    mov     @r0,a
    inc     r1
    inc     r0
    cjne    r0,#(_setup + 8),00001$
    ret
    __endasm;
    // clang-format on
}

void usb_control_poll(void)
{
    uint8_t kind;

    if (!(USBIRQ & USBIRQ_SUDAV))
        return;
    USBIRQ = NEW_SETUP;
    copy_setup();

    // The USB core serves 0xA0 and SET_ADDRESS itself, also with RENUM=1. 0xA0's SETUP still
    // raises SUDAV here, and whether SET_ADDRESS's does is not settled (UNCONFIRMED): endpoint 0
    // is left alone for both, since the transfer is not ours to answer.
    kind = setup.request_type & USB_TYPE_MASK;
    if (kind == USB_TYPE_STANDARD) {
        if (setup.request != USB_REQ_SET_ADDRESS)
            usb_standard_serve();
    } else if (kind == USB_TYPE_VENDOR) {
        if (setup.request != FX2_REQ_RAM)
            eeprom_request_serve();
    } else {
        ep0_stall();
    }
}

__bit ep0_wait_buffer(void)
{
    uint8_t busy;
    // A SETUP token also frees the buffer, so USBIRQ is read after EP0CS.
    do {
        busy = EP0CS & EP0CS_BUSY;
        if (USBIRQ & NEW_SETUP)
            return 0;
    } while (busy);
    return 1;
}

void ep0_arm(uint8_t count)
{
    EP0BCL = count;
}

void ep0_reply(uint8_t count)
{
    if ((uint8_t)(setup.length >> 8) == 0 && (uint8_t)setup.length < count)
        count = (uint8_t)setup.length;
    if (count != 0)
        EP0BCL = count;
    // EP0CS is written whole, never read-modify-written: HSNAK is cleared by writing 1.
    EP0CS = EP0CS_HSNAK;
}

void ep0_stall(void)
{
    EP0CS = EP0CS_STALL | EP0CS_HSNAK;
}
