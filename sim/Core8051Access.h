// SPDX-License-Identifier: MIT
// The core's hot accessors, inline so that the opcode switch compiles to plain array accesses.
// Private to sim/: only the core's own sources include it.
#pragma once

#include "Core8051.h"
#include "Fx2Registers.h"

#include <array>
#include <bit>
#include <initializer_list>

namespace sim {

// Gives the opcode switch its operands: internal RAM, special function registers, single bits, the
// data pointer, the stack and code bytes. Direct addresses split at 0x80: lower ones reach iram_,
// the rest go through ReadSfr and WriteSfr, which consult a compile-time table to choose between
// the core's own sfr_ array and the bus. Bit access is built on that direct path and inherits its
// side effects. SfrAt skips the table, the fixed bits and the side effects, so it suits only
// registers the table marks as owned.
constexpr std::array<bool, 128> MakeOwnedSfrTable()
{
    // Entries start false, so an address absent from the list below goes to the bus for both reads
    // and writes.
    std::array<bool, 128> owned{};
    // clang-format off
    for (std::uint8_t address :
         {fx2::sfr::IOA, fx2::sfr::SP, fx2::sfr::DPL0, fx2::sfr::DPH0, fx2::sfr::DPL1, fx2::sfr::DPH1, fx2::sfr::DPS, fx2::sfr::PCON,
          fx2::sfr::TCON, fx2::sfr::TMOD, fx2::sfr::TL0, fx2::sfr::TL1, fx2::sfr::TH0, fx2::sfr::TH1, fx2::sfr::CKCON, fx2::sfr::IOB,
          fx2::sfr::EXIF, fx2::sfr::MPAGE, fx2::sfr::SCON0, fx2::sfr::SBUF0, fx2::sfr::AUTOPTRH1, fx2::sfr::AUTOPTRL1,
          fx2::sfr::AUTOPTRH2, fx2::sfr::AUTOPTRL2, fx2::sfr::IOC, fx2::sfr::INT2CLR, fx2::sfr::INT4CLR, fx2::sfr::IE,
          fx2::sfr::AUTOPTRSETUP, fx2::sfr::IOD, fx2::sfr::IOE, fx2::sfr::OEA, fx2::sfr::OEB, fx2::sfr::OEC, fx2::sfr::OED, fx2::sfr::OEE,
          fx2::sfr::IP, fx2::sfr::SCON1, fx2::sfr::SBUF1, fx2::sfr::T2CON, fx2::sfr::RCAP2L, fx2::sfr::RCAP2H, fx2::sfr::TL2, fx2::sfr::TH2,
          fx2::sfr::PSW, fx2::sfr::EICON, fx2::sfr::ACC, fx2::sfr::EIE, fx2::sfr::B, fx2::sfr::EIP}) {
        // clang-format on
        owned[address - 0x80] = true;
    }
    return owned;
}

// Indexed by address - 0x80.
inline constexpr std::array<bool, 128> kOwnedSfrs = MakeOwnedSfrTable();

// The address must be 0x80 or above, since the array holds only the upper half: 0xE0 lands at
// index 0x60.
inline std::uint8_t& Core8051::SfrAt(std::uint8_t address)
{
    return sfr_[address - 0x80];
}
inline std::uint8_t Core8051::SfrAt(std::uint8_t address) const
{
    return sfr_[address - 0x80];
}

// Parity is worked out on each read, so changes to the accumulator need not update PSW. With A =
// 0x07, three bits are set and bit 0 reads 1; with A = 0x03 it reads 0. The OR relies on StoreSfr
// keeping that bit out of the stored value.
inline std::uint8_t Core8051::PswWithParity() const
{
    const auto parity = static_cast<std::uint8_t>(std::popcount(SfrAt(fx2::sfr::ACC)) & 1);
    return SfrAt(fx2::sfr::PSW) | parity;
}

// Holds the bits that always read 1 and drops writes to the write-only clear registers.
inline void Core8051::StoreSfr(std::uint8_t address, std::uint8_t value)
{
    switch (address) {
    // Only the bit that Dptr and SetDptr use as selector survives.
    case fx2::sfr::DPS: value &= 0x01; break;
    case fx2::sfr::PSW: value &= static_cast<std::uint8_t>(~fx2::sfr::PSW_P); break;
    case fx2::sfr::EXIF: value |= 0x08; break;
    case fx2::sfr::EIE:
    case fx2::sfr::EIP: value |= 0xE0; break;
    case fx2::sfr::EICON: value |= 0x40; break;
    // UNCONFIRMED what a write to INT2CLR/INT4CLR clears on the chip; the core keeps nothing.
    case fx2::sfr::INT2CLR:
    case fx2::sfr::INT4CLR: return;
    default: break;
    }
    sfr_[address - 0x80] = value;
}

inline void Core8051::WriteSfr(std::uint8_t address, std::uint8_t value)
{
    if (!kOwnedSfrs[address - 0x80]) {
        bus_.WriteSfr(address, value);
        return;
    }
    StoreSfr(address, value);
    if (address == fx2::sfr::SBUF0 || address == fx2::sfr::SBUF1) {
        StartTransmission(address == fx2::sfr::SBUF1 ? 1 : 0, value);
    }
    // Step uses up this flag by skipping one interrupt check, so one more instruction runs before
    // a changed enable or priority takes effect.
    if (address == fx2::sfr::IE || address == fx2::sfr::IP || address == fx2::sfr::EIE || address == fx2::sfr::EIP) {
        interruptBlocked_ = true;
    }
}

inline std::uint8_t Core8051::ReadSfr(std::uint8_t address)
{
    if (!kOwnedSfrs[address - 0x80]) {
        return bus_.ReadSfr(address);
    }
    return address == fx2::sfr::PSW ? PswWithParity() : SfrAt(address);
}

// The count must advance first, so that a transmission falling due within these cycles finishes
// now. The run bits are tested after the instruction has executed, so one that starts a timer
// already passes its own cycles on.
inline void Core8051::Account(unsigned cycles)
{
    cycles_ += cycles;
    if (cycles_ >= serialDueAt_) {
        FinishTransmissions();
    }
    if ((SfrAt(fx2::sfr::TCON) & (fx2::sfr::TCON_TR0 | fx2::sfr::TCON_TR1)) ||
        (SfrAt(fx2::sfr::T2CON) & fx2::sfr::T2CON_TR2)) {
        AdvanceTimers(cycles);
    }
}

// Leaves pc_ just past the byte read. Once all operands are fetched it points at the next
// instruction, which relative jumps and Call depend on.
inline std::uint8_t Core8051::Fetch()
{
    if (pc_ >= ramSize_) {
        ThrowCodeOutsideRam(pc_);
    }
    return ram_[pc_++];
}

inline std::uint8_t& Core8051::Acc()
{
    return SfrAt(fx2::sfr::ACC);
}

inline std::uint8_t& Core8051::Reg(unsigned n)
{
    // The bank bits already sit at bank * 8, so OR acts as addition while n is 0 to 7: bank 2, n =
    // 3 gives 0x13.
    return iram_[(SfrAt(fx2::sfr::PSW) & fx2::sfr::PSW_RS) | n];
}

// Addresses from 0x80 up stay in iram_ here, whereas ReadDirect sends them to the SFRs.
inline std::uint8_t& Core8051::Indirect(unsigned n)
{
    return iram_[Reg(n)];
}

inline std::uint8_t Core8051::ReadDirect(std::uint8_t address)
{
    return address < 0x80 ? iram_[address] : ReadSfr(address);
}

inline void Core8051::WriteDirect(std::uint8_t address, std::uint8_t value)
{
    if (address < 0x80) {
        iram_[address] = value;
    } else {
        WriteSfr(address, value);
    }
}

// Bits 0x00-0x7F live in RAM bytes 0x20-0x2F; the others in the SFR whose address is the bit
// address with its low three bits cleared. Ports keep only their latch, so a read-modify-write
// reads the latch as the 8051 does.
inline std::uint8_t BitByteAddress(std::uint8_t bit)
{
    // Bit 0x0A gives byte 0x21, bit 2; bit 0xD7 gives byte 0xD0, bit 7.
    return bit < 0x80 ? static_cast<std::uint8_t>(0x20 + (bit >> 3)) : static_cast<std::uint8_t>(bit & 0xF8);
}

inline bool Core8051::ReadBit(std::uint8_t bit)
{
    return (ReadDirect(BitByteAddress(bit)) >> (bit & 7)) & 1;
}

inline void Core8051::WriteBit(std::uint8_t bit, bool value)
{
    const std::uint8_t address = BitByteAddress(bit);
    const auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
    const std::uint8_t old = ReadDirect(address);
    WriteDirect(address, value ? (old | mask) : (old & ~mask));
}

inline bool Core8051::Carry() const
{
    return SfrAt(fx2::sfr::PSW) & fx2::sfr::PSW_CY;
}

inline void Core8051::SetCarry(bool value)
{
    std::uint8_t& psw = SfrAt(fx2::sfr::PSW);
    psw = value ? (psw | fx2::sfr::PSW_CY) : (psw & ~fx2::sfr::PSW_CY);
}

inline std::uint16_t Core8051::Dptr() const
{
    // The selector shifted left adds 0 or 2, picking the first or second pointer pair; the high
    // byte sits one address above the low.
    const unsigned low = fx2::sfr::DPL0 + ((SfrAt(fx2::sfr::DPS) & 1u) << 1);
    return static_cast<std::uint16_t>(sfr_[low + 1 - 0x80] << 8 | sfr_[low - 0x80]);
}

inline void Core8051::SetDptr(std::uint16_t value)
{
    const unsigned low = fx2::sfr::DPL0 + ((SfrAt(fx2::sfr::DPS) & 1u) << 1);
    sfr_[low - 0x80] = static_cast<std::uint8_t>(value);
    sfr_[low + 1 - 0x80] = static_cast<std::uint8_t>(value >> 8);
}

// The stack grows upwards and SP moves first: with SP = 0x07 the byte lands at 0x08. SP wraps from
// 0xFF to 0x00.
inline void Core8051::Push(std::uint8_t value)
{
    std::uint8_t& sp = SfrAt(fx2::sfr::SP);
    ++sp;
    iram_[sp] = value;
}

// SP is lowered before the caller stores the result, so a POP into SP itself ends with the popped
// value.
inline std::uint8_t Core8051::Pop()
{
    std::uint8_t& sp = SfrAt(fx2::sfr::SP);
    const std::uint8_t value = iram_[sp];
    --sp;
    return value;
}

} // namespace sim
