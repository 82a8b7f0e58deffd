// SPDX-License-Identifier: MIT
// A minimal EEPROM reader for the bench's presets: takes endpoint 0 over and, polling
// USBIRQ.SUDAV instead of taking the interrupt, answers vendor request 0xA2 IN (wValue =
// EEPROM address, up to 64 bytes) from the boot EEPROM. Request 0xA0 is left to the USB core;
// everything else, and an EEPROM that does not answer, is stalled.
#include "program.h"
#include "i2c.h"

#define BUFFER ((__xdata unsigned char*)0x3000)

static void stall(void)
{
    EP0CS = EP0CS_STALL | EP0CS_HSNAK;
}

static void serve(void)
{
    unsigned int address = SETUPDAT[2] | (SETUPDAT[3] << 8);
    unsigned char length = SETUPDAT[6];
    unsigned char i;
    if (SETUPDAT[1] == 0xA0)
        return;
    if (SETUPDAT[0] != 0xC0 || SETUPDAT[1] != 0xA2 || SETUPDAT[7] != 0 || length > 64 || length == 0) {
        stall();
        return;
    }
    if (!eepromRead(address, BUFFER, length)) {
        stall();
        return;
    }
    for (i = 0; i < length; ++i)
        EP0BUF[i] = BUFFER[i];
    EP0BCH = 0;
    EP0BCL = length;
    EP0CS = EP0CS_HSNAK;
}

void main(void)
{
    CPUCS = CPUCS_48MHZ;
    eepromFind();
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_SUDAV;
    USBCS |= USBCS_RENUM;
    for (;;) {
        if (USBIRQ & USBIRQ_SUDAV) {
            EXIF &= ~EXIF_USBINT;
            USBIRQ = USBIRQ_SUDAV;
            serve();
        }
    }
}
