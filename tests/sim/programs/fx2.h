// SPDX-License-Identifier: MIT
// The FX2 registers the bench's test programs use, named as in the reference manual.
#ifndef TEST_PROGRAMS_FX2_H
#define TEST_PROGRAMS_FX2_H

#define XREG(address) (*(volatile __xdata unsigned char*)(address))

#define CPUCS XREG(0xE600)
#define EPIRQ XREG(0xE65F)
#define USBIE XREG(0xE65C)
#define USBIRQ XREG(0xE65D)
#define INTSETUP XREG(0xE668)
#define I2CS XREG(0xE678)
#define I2DAT XREG(0xE679)
#define USBCS XREG(0xE680)
#define EP0BCH XREG(0xE68A)
#define EP0BCL XREG(0xE68B)
#define FNADDR XREG(0xE687)
#define EP0CS XREG(0xE6A0)
#define SUDPTRH XREG(0xE6B3)
#define SUDPTRL XREG(0xE6B4)
#define SETUPDAT ((volatile __xdata unsigned char*)0xE6B8)
#define EP0BUF ((volatile __xdata unsigned char*)0xE740)

__sfr __at(0x87) PCON;
__sfr __at(0x89) TMOD;
__sfr __at(0x8D) TH1;
__sfr __at(0x8E) CKCON;
__sfr __at(0x91) EXIF;
__sfr __at(0x98) SCON0;
__sfr __at(0x99) SBUF0;
__sfr __at(0xE8) EIE;
__sbit __at(0x8E) TR1;
__sbit __at(0x99) TI;
__sbit __at(0xAF) EA;

#define CPUCS_48MHZ 0x12
#define USBCS_HSM 0x80
#define USBCS_DISCON 0x08
#define USBCS_RENUM 0x02
#define USBIRQ_HSGRANT 0x20
#define USBIRQ_URES 0x10
#define USBIRQ_SUDAV 0x01
#define INTSETUP_AV2EN 0x08
#define EIE_EUSB 0x01
#define PCON_SMOD0 0x80
#define CKCON_T1M 0x10
#define SCON_MODE1 0x40
#define TMOD_T1_MODE2 0x20
#define EXIF_USBINT 0x10
#define EP0CS_HSNAK 0x80
#define EP0CS_BUSY 0x02
#define EP0CS_STALL 0x01
#define I2CS_START 0x80
#define I2CS_STOP 0x40
#define I2CS_LASTRD 0x20
#define I2CS_ID1 0x10
#define I2CS_ID0 0x08
#define I2CS_BERR 0x04
#define I2CS_ACK 0x02
#define I2CS_DONE 0x01

#endif
