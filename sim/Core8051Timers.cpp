// SPDX-License-Identifier: MIT
// Timers 0, 1 and 2. They count machine cycles (CKCON.TxM set: clock/4) or every third machine
// cycle (clock/12). The T0/T1/T2 and INT0/INT1 pins are not modelled: a timer in counter mode
// never counts, and a gated timer counts as if its INT pin were high.
#include "Core8051.h"

#include "Core8051Access.h"
#include "Fx2Registers.h"

namespace sim {

namespace {

// Adds `ticks` to a counter of the given modulus; true when it wrapped.
bool CountUp(unsigned& value, unsigned modulus, unsigned ticks)
{
    value += ticks;
    if (value < modulus) {
        return false;
    }
    value %= modulus;
    return true;
}

// An 8-bit counter reloaded from `reload` each time it overflows.
bool CountWithReload(std::uint8_t& counter, std::uint8_t reload, unsigned ticks)
{
    unsigned value = counter + ticks;
    if (value <= 0xFF) {
        counter = static_cast<std::uint8_t>(value);
        return false;
    }
    const unsigned period = 0x100u - reload;
    value = reload + (value - 0x100u) % period;
    counter = static_cast<std::uint8_t>(value);
    return true;
}

} // namespace

unsigned Core8051::TimerTicks(std::uint8_t fastClockBit, unsigned cycles) const
{
    if (SfrAt(fx2::sfr::CKCON) & fastClockBit) {
        return cycles;
    }
    // clock/12 ticks fall on every machine cycle count divisible by 3.
    return static_cast<unsigned>(cycles_ / 3 - (cycles_ - cycles) / 3);
}

void Core8051::AdvanceTimers(unsigned cycles)
{
    AdvanceTimer0And1(cycles);
    if (SfrAt(fx2::sfr::T2CON) & fx2::sfr::T2CON_TR2) {
        AdvanceTimer2(cycles);
    }
}

// Runs one of timers 0/1 in modes 0-2; true on overflow.
bool Core8051::CountTimer(unsigned mode, std::uint8_t low, std::uint8_t high, unsigned ticks)
{
    std::uint8_t& tl = SfrAt(low);
    std::uint8_t& th = SfrAt(high);
    if (mode == 2) {
        return CountWithReload(tl, th, ticks);
    }
    const bool thirteenBits = mode == 0;
    unsigned value = thirteenBits ? (th << 5 | (tl & 0x1F)) : (th << 8 | tl);
    const bool overflow = CountUp(value, thirteenBits ? 0x2000 : 0x10000, ticks);
    th = static_cast<std::uint8_t>(thirteenBits ? value >> 5 : value >> 8);
    tl = static_cast<std::uint8_t>(thirteenBits ? ((tl & 0xE0) | (value & 0x1F)) : value);
    return overflow;
}

void Core8051::AdvanceTimer0And1(unsigned cycles)
{
    std::uint8_t& tcon = SfrAt(fx2::sfr::TCON);
    const std::uint8_t tmod = SfrAt(fx2::sfr::TMOD);
    const unsigned mode0 = tmod & fx2::sfr::TMOD_MODE_0;
    const unsigned mode1 = (tmod & fx2::sfr::TMOD_MODE_1) >> 4;
    const bool timer0Counts = (tcon & fx2::sfr::TCON_TR0) && !(tmod & fx2::sfr::TMOD_CT_0);
    // Mode 3 splits timer 0 in two: TH0 runs on TR1 and owns TF1, and timer 1 only counts
    // (a baud clock) without a flag.
    const bool highHalfCounts = mode0 == 3 && (tcon & fx2::sfr::TCON_TR1);
    const bool timer1Counts = (tcon & fx2::sfr::TCON_TR1) && !(tmod & fx2::sfr::TMOD_CT_1) && mode1 != 3;

    if (timer0Counts || highHalfCounts) {
        const unsigned ticks = TimerTicks(fx2::sfr::CKCON_T0M, cycles);
        if (mode0 == 3) {
            if (timer0Counts && CountWithReload(SfrAt(fx2::sfr::TL0), 0, ticks)) {
                tcon |= fx2::sfr::TCON_TF0;
            }
            if (highHalfCounts && CountWithReload(SfrAt(fx2::sfr::TH0), 0, ticks)) {
                tcon |= fx2::sfr::TCON_TF1;
            }
        } else if (CountTimer(mode0, fx2::sfr::TL0, fx2::sfr::TH0, ticks)) {
            tcon |= fx2::sfr::TCON_TF0;
        }
    }
    if (timer1Counts) {
        const bool overflow = CountTimer(mode1, fx2::sfr::TL1, fx2::sfr::TH1, TimerTicks(fx2::sfr::CKCON_T1M, cycles));
        if (overflow && mode0 != 3) {
            tcon |= fx2::sfr::TCON_TF1;
        }
    }
}

// Auto-reload (CP/RL2 = 0) reloads from RCAP2 and sets TF2; capture mode (CP/RL2 = 1) wraps to 0
// and sets TF2, and since the T2EX pin is not modelled nothing is ever captured. As a baud clock
// (RCLK or TCLK) it reloads without a flag.
void Core8051::AdvanceTimer2(unsigned cycles)
{
    std::uint8_t& t2con = SfrAt(fx2::sfr::T2CON);
    if (t2con & fx2::sfr::T2CON_CT2) {
        return;
    }
    unsigned value = SfrAt(fx2::sfr::TH2) << 8 | SfrAt(fx2::sfr::TL2);
    value += TimerTicks(fx2::sfr::CKCON_T2M, cycles);
    if (value > 0xFFFF) {
        const bool baudClock = t2con & (fx2::sfr::T2CON_RCLK | fx2::sfr::T2CON_TCLK);
        const bool reload = baudClock || !(t2con & fx2::sfr::T2CON_CPRL2);
        const unsigned start = reload ? (SfrAt(fx2::sfr::RCAP2H) << 8 | SfrAt(fx2::sfr::RCAP2L)) : 0;
        value = start + (value - 0x10000) % (0x10000 - start);
        if (!baudClock) {
            t2con |= fx2::sfr::T2CON_TF2;
        }
    }
    SfrAt(fx2::sfr::TH2) = static_cast<std::uint8_t>(value >> 8);
    SfrAt(fx2::sfr::TL2) = static_cast<std::uint8_t>(value);
}

} // namespace sim
