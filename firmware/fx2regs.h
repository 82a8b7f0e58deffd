// SPDX-License-Identifier: MIT
// The FX2 registers this firmware touches, named as in the FX2 reference manual, each with
// its address; bits are named constants under their register (REGISTER_BIT).
#ifndef FX2REGS_H
#define FX2REGS_H

#include <stdint.h>

#define FX2_XREG(name, address) __xdata __at(address) volatile uint8_t name

// --- SFRs (core) -----------------------------------------------------------------------

__sfr __at(0x91) EXIF;  // external interrupt flags; cleared by writing 0
#define EXIF_USBINT 0x10

// --- USB control and endpoint 0 (XDATA) ------------------------------------------------

FX2_XREG(USBIE, 0xE65C);   // same bit layout as USBIRQ
FX2_XREG(USBIRQ, 0xE65D);  // write 1 to clear a bit
#define USBIRQ_SUDAV 0x01   // the 8 SETUP bytes are in SETUPDAT
#define USBIRQ_SUTOK 0x04   // a SETUP token has been seen; SETUPDAT is about to change

FX2_XREG(USBCS, 0xE680);
#define USBCS_RENUM 0x02    // 1: the firmware, not the core, answers EP0 requests

FX2_XREG(EP0BCH, 0xE68A);
FX2_XREG(EP0BCL, 0xE68B);   // writing arms EP0; after an OUT packet, its byte count

FX2_XREG(EP0CS, 0xE6A0);
#define EP0CS_STALL 0x01
#define EP0CS_BUSY 0x02     // read-only: EP0BUF belongs to the USB side
#define EP0CS_HSNAK 0x80    // write 1 to clear: lets the status stage complete

__xdata __at(0xE6B8) volatile uint8_t SETUPDAT[8];

__xdata __at(0xE740) volatile uint8_t EP0BUF[64];
#define EP0BUF_SIZE 64

// --- I2C master (XDATA) ----------------------------------------------------------------

FX2_XREG(I2CS, 0xE678);
#define I2CS_START 0x80
#define I2CS_STOP 0x40
#define I2CS_LASTRD 0x20
#define I2CS_BERR 0x04
#define I2CS_ACK 0x02       // the last byte was acknowledged
#define I2CS_DONE 0x01      // the last byte has been clocked out or in

FX2_XREG(I2DAT, 0xE679);

FX2_XREG(I2CTL, 0xE67A);
#define I2CTL_400KHZ 0x01   // 0: 100 kHz

#endif
