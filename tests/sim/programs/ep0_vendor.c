// SPDX-License-Identifier: MIT
// Takes endpoint 0 over without renumerating and serves vendor requests from the main loop;
// the SUDAV interrupt reaches it through the INT2 autovector.
//   0xB1 IN:  wLength bytes (wValue + i) & 0xFF, in 64-byte packets
//   0xB2 OUT: wLength bytes stored at 0x3100, their count at 0x3002..3
//   0xB3:     STALL
//   0xB4:     never answered
//   0xA0:     left to the USB core, which serves it
// 0x3000 = 1 when a SETUP was already latched at start-up, 0x3001 = SETUPs served.
#include "program.h"

#define STALE_SETUP XREG(0x3000)
#define SERVED XREG(0x3001)
#define RECEIVED_LOW XREG(0x3002)
#define RECEIVED_HIGH XREG(0x3003)
#define RECEIVED ((volatile __xdata unsigned char*)0x3100)

static volatile __data unsigned char setupPending;

void sudavIsr(void) __interrupt
{
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_SUDAV;
    setupPending = 1;
}

// INT2 jumps to 0x0100 | INT2IVEC; only SUDAV (offset 0) is enabled.
void autovectorTable(void) __naked
{
    // clang-format off
    __asm
        .area AUTOVECTOR (ABS,CODE)
        .org 0x0043
        ljmp 0x0100
        .org 0x0100
        ljmp _sudavIsr
        .area CSEG (CODE)
    __endasm;
    // clang-format on
}

static unsigned int setupWord(unsigned char at)
{
    return SETUPDAT[at] | (SETUPDAT[at + 1] << 8);
}

static void sendCounting(unsigned char first, unsigned int length)
{
    while (length > 0) {
        unsigned char packet = length > 64 ? 64 : (unsigned char)length;
        unsigned char i;
        while (EP0CS & EP0CS_BUSY)
            ;
        for (i = 0; i < packet; ++i)
            EP0BUF[i] = first++;
        EP0BCH = 0;
        EP0BCL = packet;
        length -= packet;
    }
    EP0CS = EP0CS_HSNAK;
}

static void receive(unsigned int length)
{
    unsigned int received = 0;
    while (received < length) {
        unsigned char count;
        unsigned char i;
        EP0BCH = 0;
        EP0BCL = 0;
        while (EP0CS & EP0CS_BUSY)
            ;
        count = EP0BCL;
        for (i = 0; i < count; ++i)
            RECEIVED[received + i] = EP0BUF[i];
        received += count;
    }
    RECEIVED_LOW = received & 0xFF;
    RECEIVED_HIGH = received >> 8;
    EP0CS = EP0CS_HSNAK;
}

static void serve(void)
{
    switch (SETUPDAT[1]) {
    case 0xB1: sendCounting(SETUPDAT[2], setupWord(6)); break;
    case 0xB2: receive(setupWord(6)); break;
    case 0xB4:
    case 0xA0: break;
    default: EP0CS = EP0CS_STALL | EP0CS_HSNAK; break;
    }
    ++SERVED;
}

void main(void)
{
    CPUCS = CPUCS_48MHZ;
    STALE_SETUP = (EXIF & EXIF_USBINT) ? 1 : 0;
    SERVED = 0;
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_SUDAV;
    USBIE = USBIRQ_SUDAV;
    INTSETUP = INTSETUP_AV2EN;
    EIE |= EIE_EUSB;
    IE |= IE_EA;
    USBCS |= USBCS_RENUM;
    for (;;) {
        if (setupPending) {
            setupPending = 0;
            serve();
        }
    }
}
