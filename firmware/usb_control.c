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
    // (UNCONFIRMED); the enables cover both readings and raise no interrupt, since EUSB and EA
    // stay 0. SUTOK is what tells a new SETUP from the data of the transfer in service.
    USBIE = NEW_SETUP;
    // A CPU reset leaves the USB registers as the firmware before this one set them, and the
    // descriptors go out through the setup data pointer's automatic mode.
    SUDPTRCTL = SUDPTRCTL_SDPAUTO;
}

// Serves the SETUP that has arrived, in assembly for the firmware's size: USBIRQ is cleared
// through the DPTR that read it, and SETUPDAT is copied with MOVX @R1 from the page MPAGE
// selects. The USB core serves 0xA0 and SET_ADDRESS itself, also with RENUM=1. 0xA0's SETUP
// still raises SUDAV here, and whether SET_ADDRESS's does is not settled (UNCONFIRMED):
// endpoint 0 is left alone for both, since the transfer is not ours to answer. Other requests
// that are neither standard nor vendor are refused.
void usb_control_poll(void) __naked
{
    // clang-format off
    __asm
    mov     dptr,#_USBIRQ
    movx    a,@dptr
    jnb     acc.0,00009$
    mov     a,#NEW_SETUP
    movx    @dptr,a
    mov     _MPAGE,#(_SETUPDAT >> 8)
    mov     r1,#_SETUPDAT
    mov     r0,#_setup
00001$:
    movx    a,@r1
    mov     @r0,a
    inc     r1
    inc     r0
    cjne    r0,#(_setup + 8),00001$
    mov     a,_setup
    anl     a,#USB_TYPE_MASK
    jnz     00002$
    mov     a,(_setup + 1)
    cjne    a,#USB_REQ_SET_ADDRESS,00003$
00009$:
    ret
00003$:
    ajmp    _usb_standard_serve
00002$:
    cjne    a,#USB_TYPE_VENDOR,00004$
    mov     a,(_setup + 1)
    cjne    a,#FX2_REQ_RAM,00005$
    ret
00005$:
    ajmp    _eeprom_request_serve
00004$:
    ajmp    _ep0_stall
    __endasm;
    // clang-format on
}

// Every write to endpoint 0 in a transfer's service first looks for a new SETUP: the host may
// have given the transfer up meanwhile (an EEPROM write cycle takes milliseconds), and endpoint
// 0 then belongs to the new one, which the main loop serves next. The routines below are
// assembly for the firmware's size; new_setup leaves A = 0 (and Z set) when none has arrived.
static void new_setup(void) __naked
{
    // clang-format off
    __asm
    mov     dptr,#_USBIRQ
    movx    a,@dptr
    anl     a,#NEW_SETUP
    ret
    __endasm;
    // clang-format on
}

// A SETUP token also frees the buffer, so USBIRQ is read after EP0CS.
__bit ep0_wait_buffer(void) __naked
{
    // clang-format off
    __asm
00001$:
    mov     dptr,#_EP0CS
    movx    a,@dptr
    mov     r7,a
    acall   _new_setup
    jnz     00002$
    mov     a,r7
    jb      acc.1,00001$    ; EP0CS.BUSY
    setb    c
    ret
00002$:
    clr     c
    ret
    __endasm;
    // clang-format on
}

// EP0BCH is written beside each EP0BCL: a count is both bytes, and packets are at most 64.
void ep0_arm(uint8_t count) __naked
{
    count;
    // clang-format off
    __asm
    mov     r7,dpl
    acall   _new_setup
    jnz     00001$
    mov     dptr,#_EP0BCH
    movx    @dptr,a
    inc     dptr
    mov     a,r7
    movx    @dptr,a
00001$:
    ret
    __endasm;
    // clang-format on
}

// Writes EP0CS whole, never read-modify-written (HSNAK is cleared by writing 1).
static void ep0_handshake(uint8_t value) __naked
{
    value;
    // clang-format off
    __asm
    mov     r7,dpl
    acall   _new_setup
    jnz     00001$
    mov     dptr,#_EP0CS
    mov     a,r7
    movx    @dptr,a
00001$:
    ret
    __endasm;
    // clang-format on
}

// Sends no more than the host asked for (wLength), then lets the status stage complete.
void ep0_reply(uint8_t count) __naked
{
    count;
    // clang-format off
    __asm
    mov     a,(_setup + 7)
    jnz     00001$
    mov     a,(_setup + 6)
    clr     c
    subb    a,dpl
    jnc     00001$
    mov     dpl,(_setup + 6)
00001$:
    mov     a,dpl
    jz      00002$
    acall   _ep0_arm
00002$:
    mov     dpl,#EP0CS_HSNAK
    sjmp    _ep0_handshake
    __endasm;
    // clang-format on
}

void ep0_stall(void)
{
    ep0_handshake(EP0CS_STALL | EP0CS_HSNAK);
}
