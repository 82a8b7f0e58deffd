// SPDX-License-Identifier: MIT
// Transmission on serial ports 0 and 1 (FX2 TRM §14.3). A write to SBUFn sends the character:
// TI is set once its last bit is out, after the character time given by the port's mode and
// baud clock, and the character is kept for whoever watches the port. Nothing is ever
// received (RXD is not connected to anything). Baud clocks:
//   mode 0: CLKOUT/12, or CLKOUT/4 with SM2 set (§14.3.3);
//   mode 2: CLKOUT/64, or CLKOUT/32 with SMOD (§14.3.5);
//   modes 1 and 3 (§14.3.4, §14.3.6), in this order: the internal 230 kbaud clock when the
//   port's UART230 bit is set; for port 0 with T2CON.TCLK, timer 2 as a baud generator,
//   CLKOUT/(32 x (65536 - RCAP2H:L)); otherwise timer 1 in mode 2, its overflow rate / 32, or
//   / 16 with SMOD. SMOD is PCON.7 for port 0 and EICON.7 for port 1.
// Baud clocks the model does not run (timer 1 outside mode 2, a stopped or counting timer)
// are refused rather than leaving TI clear for ever.
#include "Core8051.h"

#include "Core8051Access.h"
#include "Fx2Registers.h"

#include <algorithm>

namespace sim {

namespace {

constexpr unsigned kClocksPerCycle = 4;
constexpr std::uint64_t kInternalBaud = 230400;

struct PortRegisters {
    std::uint8_t Scon;
    std::uint8_t SmodSfr;
    std::uint8_t SmodBit;
};

constexpr PortRegisters kPorts[2] = {{fx2::sfr::SCON0, fx2::sfr::PCON, fx2::sfr::PCON_SMOD0},
                                     {fx2::sfr::SCON1, fx2::sfr::EICON, fx2::sfr::EICON_SMOD1}};
// The two ports lay out SCON alike: SCON0's masks serve for either.
static_assert(fx2::sfr::SCON1_SM0_1 == fx2::sfr::SCON0_SM0_0 && fx2::sfr::SCON1_SM1_1 == fx2::sfr::SCON0_SM1_0 &&
              fx2::sfr::SCON1_SM2_1 == fx2::sfr::SCON0_SM2_0 && fx2::sfr::SCON1_TI_1 == fx2::sfr::SCON0_TI_0);

std::string PortName(unsigned port)
{
    return "serial port " + std::to_string(port);
}

} // namespace

void Core8051::StartTransmission(unsigned port, std::uint8_t character)
{
    SerialPort& serial = serial_[port];
    if (serial.DoneAt != kIdle)
        throw Unmodelled("SBUF" + std::to_string(port) + " written while a character is still being sent");
    serial.Character = character;
    serial.DoneAt = cycles_ + CharacterCycles(port);
    serialDueAt_ = std::min(serialDueAt_, serial.DoneAt);
}

std::uint64_t Core8051::CharacterCycles(unsigned port) const
{
    const PortRegisters& registers = kPorts[port];
    const std::uint8_t scon = SfrAt(registers.Scon);
    const bool smod = SfrAt(registers.SmodSfr) & registers.SmodBit;
    const unsigned mode = (scon & fx2::sfr::SCON0_SM0_0 ? 2 : 0) + (scon & fx2::sfr::SCON0_SM1_0 ? 1 : 0);
    switch (mode) {
    case 0: return 8 * ((scon & fx2::sfr::SCON0_SM2_0) ? 1 : 3);
    case 2: return 11 * (smod ? 8 : 16);
    default: break;
    }
    const std::uint64_t bits = mode == 1 ? 10 : 11;
    if (uart230_ & (1u << port)) {
        const std::uint64_t cyclesPerSecond = std::uint64_t{clockMHz_} * 1'000'000 / kClocksPerCycle;
        return (bits * cyclesPerSecond + kInternalBaud - 1) / kInternalBaud;
    }
    return bits * TimerBaudBitCycles(port);
}

// Machine cycles per bit in modes 1 and 3 when a timer makes the baud clock.
std::uint64_t Core8051::TimerBaudBitCycles(unsigned port) const
{
    const std::uint8_t t2con = SfrAt(fx2::sfr::T2CON);
    if (port == 0 && (t2con & fx2::sfr::T2CON_TCLK)) {
        if (!(t2con & fx2::sfr::T2CON_TR2) || (t2con & fx2::sfr::T2CON_CT2))
            throw Unmodelled(PortName(port) + " clocked by timer 2 while it is stopped or counting pins");
        const unsigned reload = SfrAt(fx2::sfr::RCAP2H) << 8 | SfrAt(fx2::sfr::RCAP2L);
        // CLKOUT / 32 per bit and 4 clocks per cycle: 8 cycles per reload period.
        return std::uint64_t{8} * (0x10000u - reload);
    }
    const std::uint8_t tmod = SfrAt(fx2::sfr::TMOD);
    const bool timer1InMode2 = (tmod & fx2::sfr::TMOD_MODE_1) == fx2::sfr::TMOD_M1_1;
    if (!(SfrAt(fx2::sfr::TCON) & fx2::sfr::TCON_TR1) || (tmod & fx2::sfr::TMOD_CT_1) || !timer1InMode2)
        throw Unmodelled(PortName(port) + " clocked by timer 1 while it is stopped, counting pins or not in mode 2");
    const bool smod = SfrAt(kPorts[port].SmodSfr) & kPorts[port].SmodBit;
    const std::uint64_t cyclesPerTick = (SfrAt(fx2::sfr::CKCON) & fx2::sfr::CKCON_T1M) ? 1 : 3;
    return (smod ? 16 : 32) * (0x100u - SfrAt(fx2::sfr::TH1)) * cyclesPerTick;
}

void Core8051::FinishTransmissions()
{
    serialDueAt_ = kIdle;
    for (unsigned port = 0; port < serial_.size(); ++port) {
        SerialPort& serial = serial_[port];
        if (serial.DoneAt <= cycles_) {
            serial.Sent.push_back(serial.Character);
            serial.DoneAt = kIdle;
            SfrAt(kPorts[port].Scon) |= fx2::sfr::SCON0_TI_0;
        }
        serialDueAt_ = std::min(serialDueAt_, serial.DoneAt);
    }
}

} // namespace sim
