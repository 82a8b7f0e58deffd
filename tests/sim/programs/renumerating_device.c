// SPDX-License-Identifier: MIT
// A USB device of its own: it takes itself off the bus (USBCS.DISCON) with RENUM set and comes
// back with its own identity, serving its descriptors through SUDPTR. Every USB event is an
// interrupt through the INT2 autovector, and it prints what happens on serial port 0 at
// 9615 baud (timer 1 in mode 2 at CLKOUT/4, SMOD0 set, 48 MHz).
//   The bus reset handler prints "RST" (3 ms) before it clears its request, so the
//   high-speed grant that comes meanwhile is still pending when it does.
//   Vendor OUT 0xB7 renumerates once more; vendor IN 0xB8 renumerates without answering.
// What it saw is kept at 0x3F00 (see the defines).
#include "program.h"

#define RESETS XREG(0x3F00)
#define GRANTS XREG(0x3F01)
#define HIGH_SPEED_AT_RESET XREG(0x3F02)
#define HIGH_SPEED_AT_GRANT XREG(0x3F03)
#define CONFIGURATION XREG(0x3F04)
#define ADDRESS_AT_CONFIGURATION XREG(0x3F05)

#define DEVICE_DESCRIPTOR 0x3000
#define CONFIGURATION_DESCRIPTOR 0x3040
#define PRODUCT_STRING 0x30C0

__code __at(DEVICE_DESCRIPTOR)
unsigned char deviceDescriptor[18] = {18,   1,    0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 0x34,
                                      0x12, 0x78, 0x56, 0x02, 0x01, 0,    1,    0,  1};
// 100 bytes: configuration, interface, and a class-specific block that makes it two packets.
__code __at(CONFIGURATION_DESCRIPTOR)
unsigned char configurationDescriptor[100] = {9, 2, 100, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0, 0, 0, 82, 0x41};
// Exactly one full packet long.
__code __at(PRODUCT_STRING)
unsigned char productString[64] = {64, 3, 'S', 0, 'i', 0, 'm', 0};

static volatile __data unsigned char setupPending;
static volatile __data unsigned char renumerate;

static void put(char c)
{
    while (!(SCON0 & SCON0_TI_0))
        ;
    SCON0 &= (unsigned char)~SCON0_TI_0;
    SBUF0 = c;
}

static void print(const char* text)
{
    while (*text)
        put(*text++);
}

static unsigned char highSpeed(void)
{
    return (USBCS & USBCS_HSM) ? 1 : 0;
}

void sudavIsr(void) __interrupt
{
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_SUDAV;
    setupPending = 1;
}

void busResetIsr(void) __interrupt
{
    ++RESETS;
    HIGH_SPEED_AT_RESET = highSpeed();
    print("RST");
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_URES;
}

void highSpeedIsr(void) __interrupt
{
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_HSGRANT;
    ++GRANTS;
    HIGH_SPEED_AT_GRANT = highSpeed();
    put('H');
}

// INT2 jumps to 0x0100 | INT2IVEC: SUDAV at 0x00, URES at 0x10, HSGRANT at 0x14.
void autovectorTable(void) __naked
{
    // clang-format off
    __asm
        .area AUTOVECTOR (ABS,CODE)
        .org 0x0043
        ljmp 0x0100
        .org 0x0100
        ljmp _sudavIsr
        .org 0x0110
        ljmp _busResetIsr
        .org 0x0114
        ljmp _highSpeedIsr
        .area CSEG (CODE)
    __endasm;
    // clang-format on
}

static void sendTable(unsigned int address)
{
    SUDPTRH = address >> 8;
    SUDPTRL = address & 0xFF;
    EP0CS = EP0CS_HSNAK;
}

static void stall(void)
{
    EP0CS = EP0CS_STALL | EP0CS_HSNAK;
}

static void getDescriptor(void)
{
    switch (SETUPDAT[3]) {
    case 1: sendTable(DEVICE_DESCRIPTOR); break;
    case 2: sendTable(CONFIGURATION_DESCRIPTOR); break;
    case 3:
        if (SETUPDAT[2] == 1)
            sendTable(PRODUCT_STRING);
        else
            stall();
        break;
    default: stall(); break;
    }
}

static void serve(void)
{
    const unsigned char type = SETUPDAT[0];
    const unsigned char request = SETUPDAT[1];
    if (type == 0x80 && request == 6) {
        getDescriptor();
    } else if (type == 0x00 && request == 9) {
        CONFIGURATION = SETUPDAT[2];
        ADDRESS_AT_CONFIGURATION = FNADDR;
        EP0CS = EP0CS_HSNAK;
    } else if (type == 0x40 && request == 0xB7) {
        renumerate = 1;
        EP0CS = EP0CS_HSNAK;
    } else if (type == 0xC0 && request == 0xB8) {
        renumerate = 1;
    } else if ((type & 0x60) != 0x40 || request != 0xA0) {
        stall(); // 0xA0 is the USB core's
    }
}

static void reconnect(void)
{
    USBCS |= USBCS_DISCON | USBCS_RENUM;
    print("DISCON\n"); // 7 ms off the bus
    USBCS &= ~USBCS_DISCON;
}

void main(void)
{
    CPUCS = CPUCS_48MHZ;
    RESETS = 0;
    GRANTS = 0;
    CONFIGURATION = 0;
    SCON0 = SCON0_SM1_0;
    TMOD = TMOD_M1_1;
    CKCON |= CKCON_T1M;
    PCON |= PCON_SMOD0;
    TH1 = 0xB2;
    TCON |= TCON_TR1;
    SCON0 |= SCON0_TI_0;
    EXIF &= ~EXIF_USBINT;
    USBIRQ = 0xFF;
    EPIRQ = 0xFF;
    USBIE = USBIRQ_SUDAV | USBIRQ_URES | USBIRQ_HSGRANT;
    INTSETUP = INTSETUP_AV2EN;
    EIE |= EIE_EUSB;
    IE |= IE_EA;
#ifdef START_DELAY_TEXT
    print(START_DELAY_TEXT); // about 1 ms a character, on the bus all the while
#endif
    renumerate = 1;
    for (;;) {
        if (renumerate) {
            renumerate = 0;
            reconnect();
        }
        if (setupPending) {
            setupPending = 0;
            serve();
        }
    }
}
