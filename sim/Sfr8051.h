// SPDX-License-Identifier: MIT
// Addresses and bits of the SFRs that the FX2's 8051 core keeps itself, named as in the FX2
// reference manual's register summary.
#pragma once

#include <cstdint>

namespace sim::sfr {

inline constexpr std::uint8_t IOA = 0x80;
inline constexpr std::uint8_t SP = 0x81;
inline constexpr std::uint8_t DPL0 = 0x82;
inline constexpr std::uint8_t DPH0 = 0x83;
inline constexpr std::uint8_t DPL1 = 0x84;
inline constexpr std::uint8_t DPH1 = 0x85;
inline constexpr std::uint8_t DPS = 0x86;
inline constexpr std::uint8_t PCON = 0x87;
inline constexpr std::uint8_t TCON = 0x88;
inline constexpr std::uint8_t TMOD = 0x89;
inline constexpr std::uint8_t TL0 = 0x8A;
inline constexpr std::uint8_t TL1 = 0x8B;
inline constexpr std::uint8_t TH0 = 0x8C;
inline constexpr std::uint8_t TH1 = 0x8D;
inline constexpr std::uint8_t CKCON = 0x8E;
inline constexpr std::uint8_t IOB = 0x90;
inline constexpr std::uint8_t EXIF = 0x91;
inline constexpr std::uint8_t MPAGE = 0x92;
inline constexpr std::uint8_t SCON0 = 0x98;
inline constexpr std::uint8_t SBUF0 = 0x99;
inline constexpr std::uint8_t AUTOPTRH1 = 0x9A;
inline constexpr std::uint8_t AUTOPTRL1 = 0x9B;
inline constexpr std::uint8_t AUTOPTRH2 = 0x9D;
inline constexpr std::uint8_t AUTOPTRL2 = 0x9E;
inline constexpr std::uint8_t IOC = 0xA0;
inline constexpr std::uint8_t INT2CLR = 0xA1;
inline constexpr std::uint8_t INT4CLR = 0xA2;
inline constexpr std::uint8_t IE = 0xA8;
inline constexpr std::uint8_t AUTOPTRSETUP = 0xAF;
inline constexpr std::uint8_t IOD = 0xB0;
inline constexpr std::uint8_t IOE = 0xB1;
inline constexpr std::uint8_t OEA = 0xB2;
inline constexpr std::uint8_t OEB = 0xB3;
inline constexpr std::uint8_t OEC = 0xB4;
inline constexpr std::uint8_t OED = 0xB5;
inline constexpr std::uint8_t OEE = 0xB6;
inline constexpr std::uint8_t IP = 0xB8;
inline constexpr std::uint8_t SCON1 = 0xC0;
inline constexpr std::uint8_t SBUF1 = 0xC1;
inline constexpr std::uint8_t T2CON = 0xC8;
inline constexpr std::uint8_t RCAP2L = 0xCA;
inline constexpr std::uint8_t RCAP2H = 0xCB;
inline constexpr std::uint8_t TL2 = 0xCC;
inline constexpr std::uint8_t TH2 = 0xCD;
inline constexpr std::uint8_t PSW = 0xD0;
inline constexpr std::uint8_t EICON = 0xD8;
inline constexpr std::uint8_t ACC = 0xE0;
inline constexpr std::uint8_t EIE = 0xE8;
inline constexpr std::uint8_t B = 0xF0;
inline constexpr std::uint8_t EIP = 0xF8;

// PSW
inline constexpr std::uint8_t PSW_CY = 0x80;
inline constexpr std::uint8_t PSW_AC = 0x40;
inline constexpr std::uint8_t PSW_RS = 0x18;
inline constexpr std::uint8_t PSW_OV = 0x04;
inline constexpr std::uint8_t PSW_P = 0x01;

// TCON
inline constexpr std::uint8_t TCON_TF1 = 0x80;
inline constexpr std::uint8_t TCON_TR1 = 0x40;
inline constexpr std::uint8_t TCON_TF0 = 0x20;
inline constexpr std::uint8_t TCON_TR0 = 0x10;
inline constexpr std::uint8_t TCON_IE1 = 0x08;
inline constexpr std::uint8_t TCON_IT1 = 0x04;
inline constexpr std::uint8_t TCON_IE0 = 0x02;
inline constexpr std::uint8_t TCON_IT0 = 0x01;

// TMOD, per timer nibble (timer 1 is the high nibble)
inline constexpr std::uint8_t TMOD_GATE = 0x08;
inline constexpr std::uint8_t TMOD_CT = 0x04;
inline constexpr std::uint8_t TMOD_MODE = 0x03;

// CKCON
inline constexpr std::uint8_t CKCON_T2M = 0x20;
inline constexpr std::uint8_t CKCON_T1M = 0x10;
inline constexpr std::uint8_t CKCON_T0M = 0x08;
inline constexpr std::uint8_t CKCON_MD = 0x07;

// T2CON
inline constexpr std::uint8_t T2CON_TF2 = 0x80;
inline constexpr std::uint8_t T2CON_EXF2 = 0x40;
inline constexpr std::uint8_t T2CON_RCLK = 0x20;
inline constexpr std::uint8_t T2CON_TCLK = 0x10;
inline constexpr std::uint8_t T2CON_TR2 = 0x04;
inline constexpr std::uint8_t T2CON_CT2 = 0x02;
inline constexpr std::uint8_t T2CON_CPRL2 = 0x01;

// IE
inline constexpr std::uint8_t IE_EA = 0x80;

// SCON0 / SCON1
inline constexpr std::uint8_t SCON_SM0 = 0x80;
inline constexpr std::uint8_t SCON_SM1 = 0x40;
inline constexpr std::uint8_t SCON_SM2 = 0x20;
inline constexpr std::uint8_t SCON_TI = 0x02;
inline constexpr std::uint8_t SCON_RI = 0x01;

// EXIF
inline constexpr std::uint8_t EXIF_IE5 = 0x80;
inline constexpr std::uint8_t EXIF_IE4 = 0x40;
inline constexpr std::uint8_t EXIF_I2CINT = 0x20;
inline constexpr std::uint8_t EXIF_USBINT = 0x10;

// EICON
inline constexpr std::uint8_t EICON_SMOD1 = 0x80;
inline constexpr std::uint8_t EICON_ERESI = 0x20;
inline constexpr std::uint8_t EICON_RESI = 0x10;
inline constexpr std::uint8_t EICON_INT6 = 0x08;

// AUTOPTRSETUP
inline constexpr std::uint8_t AUTOPTRSETUP_APTR2INC = 0x04;
inline constexpr std::uint8_t AUTOPTRSETUP_APTR1INC = 0x02;
inline constexpr std::uint8_t AUTOPTRSETUP_APTREN = 0x01;

// PCON
inline constexpr std::uint8_t PCON_SMOD0 = 0x80;
inline constexpr std::uint8_t PCON_IDLE = 0x01;

// The XDATA registers through which the autopointers are read and written.
inline constexpr std::uint16_t XAUTODAT1 = 0xE67B;
inline constexpr std::uint16_t XAUTODAT2 = 0xE67C;

} // namespace sim::sfr
