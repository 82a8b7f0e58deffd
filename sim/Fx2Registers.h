// SPDX-License-Identifier: MIT
// Addresses and bits of the FX2 registers in XDATA that the chip model serves, named as in
// the FX2 reference manual's register summary (facts and sources in fx2-notes §2, §3, §5).
#pragma once

#include <cstdint>

namespace sim::reg {

// Memory map outside the core's RAM window
inline constexpr std::uint16_t SCRATCH_FIRST = 0xE000;  // 512 bytes of data-only RAM
inline constexpr std::uint16_t SCRATCH_LAST = 0xE1FF;
inline constexpr std::uint16_t EP0BUF_FIRST = 0xE740;
inline constexpr std::uint16_t EP0BUF_LAST = 0xE77F;
inline constexpr std::uint16_t SETUPDAT_FIRST = 0xE6B8;
inline constexpr std::uint16_t SETUPDAT_LAST = 0xE6BF;

inline constexpr std::uint16_t GPCR2 = 0xE50D;
inline constexpr std::uint16_t CPUCS = 0xE600;
inline constexpr std::uint16_t IFCONFIG = 0xE601;
inline constexpr std::uint16_t UART230 = 0xE608;
inline constexpr std::uint16_t REVID = 0xE60A;
inline constexpr std::uint16_t REVCTL = 0xE60B;
inline constexpr std::uint16_t USBIE = 0xE65C;
inline constexpr std::uint16_t USBIRQ = 0xE65D;
inline constexpr std::uint16_t EPIE = 0xE65E;
inline constexpr std::uint16_t EPIRQ = 0xE65F;
inline constexpr std::uint16_t INT2IVEC = 0xE666;
inline constexpr std::uint16_t INT4IVEC = 0xE667;
inline constexpr std::uint16_t INTSETUP = 0xE668;
inline constexpr std::uint16_t PORTACFG = 0xE670;
inline constexpr std::uint16_t PORTCCFG = 0xE671;
inline constexpr std::uint16_t PORTECFG = 0xE672;
inline constexpr std::uint16_t I2CS = 0xE678;
inline constexpr std::uint16_t I2DAT = 0xE679;
inline constexpr std::uint16_t I2CTL = 0xE67A;
inline constexpr std::uint16_t USBCS = 0xE680;
inline constexpr std::uint16_t USBFRAMEH = 0xE684;
inline constexpr std::uint16_t USBFRAMEL = 0xE685;
inline constexpr std::uint16_t MICROFRAME = 0xE686;
inline constexpr std::uint16_t FNADDR = 0xE687;
inline constexpr std::uint16_t EP0BCH = 0xE68A;
inline constexpr std::uint16_t EP0BCL = 0xE68B;
inline constexpr std::uint16_t EP0CS = 0xE6A0;
inline constexpr std::uint16_t SUDPTRH = 0xE6B3;
inline constexpr std::uint16_t SUDPTRL = 0xE6B4;
inline constexpr std::uint16_t SUDPTRCTL = 0xE6B5;

// CPUCS
inline constexpr std::uint8_t CPUCS_PRTCSTB = 0x20;
inline constexpr std::uint8_t CPUCS_CLKSPD = 0x18;
inline constexpr std::uint8_t CPUCS_CLKINV = 0x04;
inline constexpr std::uint8_t CPUCS_CLKOE = 0x02;
inline constexpr std::uint8_t CPUCS_8051RES = 0x01;

// USBCS
inline constexpr std::uint8_t USBCS_HSM = 0x80;
inline constexpr std::uint8_t USBCS_DISCON = 0x08;
inline constexpr std::uint8_t USBCS_NOSYNSOF = 0x04;
inline constexpr std::uint8_t USBCS_RENUM = 0x02;
inline constexpr std::uint8_t USBCS_SIGRSUME = 0x01;

// USBIE / USBIRQ
inline constexpr std::uint8_t USBIRQ_EP0ACK = 0x40;
inline constexpr std::uint8_t USBIRQ_HSGRANT = 0x20;
inline constexpr std::uint8_t USBIRQ_URES = 0x10;
inline constexpr std::uint8_t USBIRQ_SUTOK = 0x04;
inline constexpr std::uint8_t USBIRQ_SUDAV = 0x01;

// EPIE / EPIRQ
inline constexpr std::uint8_t EPIRQ_EP0OUT = 0x02;
inline constexpr std::uint8_t EPIRQ_EP0IN = 0x01;

// INTSETUP
inline constexpr std::uint8_t INTSETUP_AV2EN = 0x08;
inline constexpr std::uint8_t INTSETUP_INT4SRC = 0x02;
inline constexpr std::uint8_t INTSETUP_AV4EN = 0x01;

// SUDPTRCTL
inline constexpr std::uint8_t SUDPTRCTL_SDPAUTO = 0x01;

// UART230
inline constexpr std::uint8_t UART230_230UART1 = 0x02;
inline constexpr std::uint8_t UART230_230UART0 = 0x01;

// EP0CS
inline constexpr std::uint8_t EP0CS_HSNAK = 0x80;
inline constexpr std::uint8_t EP0CS_BUSY = 0x02;
inline constexpr std::uint8_t EP0CS_STALL = 0x01;

// I2CS
inline constexpr std::uint8_t I2CS_START = 0x80;
inline constexpr std::uint8_t I2CS_STOP = 0x40;
inline constexpr std::uint8_t I2CS_LASTRD = 0x20;
inline constexpr std::uint8_t I2CS_ID1 = 0x10;
inline constexpr std::uint8_t I2CS_ID0 = 0x08;
inline constexpr std::uint8_t I2CS_BERR = 0x04;
inline constexpr std::uint8_t I2CS_ACK = 0x02;
inline constexpr std::uint8_t I2CS_DONE = 0x01;

// I2CTL
inline constexpr std::uint8_t I2CTL_STOPIE = 0x02;
inline constexpr std::uint8_t I2CTL_400KHZ = 0x01;

// SFRs of the core that the chip raises flags in
inline constexpr std::uint8_t SFR_EXIF = 0x91;
inline constexpr std::uint8_t EXIF_I2CINT = 0x20;
inline constexpr std::uint8_t EXIF_USBINT = 0x10;

} // namespace sim::reg
