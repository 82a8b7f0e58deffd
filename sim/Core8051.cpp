// SPDX-License-Identifier: MIT
// Core state, memory and SFR access, and the step loop. The opcode switch is in
// Core8051Execute.cpp, interrupts and timers in their own files.
#include "Core8051.h"

#include "Core8051Access.h"
#include "Sfr8051.h"

#include <cstdio>
#include <initializer_list>

namespace sim {

namespace {

constexpr std::array<bool, 128> makeOwnedSfrTable()
{
    std::array<bool, 128> owned{};
    for (std::uint8_t address :
         {sfr::IOA, sfr::SP, sfr::DPL0, sfr::DPH0, sfr::DPL1, sfr::DPH1, sfr::DPS, sfr::PCON,
          sfr::TCON, sfr::TMOD, sfr::TL0, sfr::TL1, sfr::TH0, sfr::TH1, sfr::CKCON, sfr::IOB,
          sfr::EXIF, sfr::MPAGE, sfr::SCON0, sfr::SBUF0, sfr::AUTOPTRH1, sfr::AUTOPTRL1,
          sfr::AUTOPTRH2, sfr::AUTOPTRL2, sfr::IOC, sfr::INT2CLR, sfr::INT4CLR, sfr::IE,
          sfr::AUTOPTRSETUP, sfr::IOD, sfr::IOE, sfr::OEA, sfr::OEB, sfr::OEC, sfr::OED, sfr::OEE,
          sfr::IP, sfr::SCON1, sfr::SBUF1, sfr::T2CON, sfr::RCAP2L, sfr::RCAP2H, sfr::TL2, sfr::TH2,
          sfr::PSW, sfr::EICON, sfr::ACC, sfr::EIE, sfr::B, sfr::EIP}) {
        owned[address - 0x80] = true;
    }
    return owned;
}

std::string hex(unsigned value, int digits)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

} // namespace

const std::array<bool, 128> kOwnedSfrs = makeOwnedSfrTable();

Core8051::Core8051(std::span<std::uint8_t> ram, CoreBus& bus)
    : ram_(ram.data()), ramSize_(ram.size()), bus_(bus)
{
    reset();
}

void Core8051::reset()
{
    iram_.fill(0);
    sfr_.fill(0);
    sfrAt(sfr::SP) = 0x07;
    sfrAt(sfr::CKCON) = 0x01;
    sfrAt(sfr::EXIF) = 0x08;
    sfrAt(sfr::EIE) = 0xE0;
    sfrAt(sfr::EIP) = 0xE0;
    sfrAt(sfr::EICON) = 0x40;
    sfrAt(sfr::AUTOPTRSETUP) = 0x06;
    pc_ = 0;
    activeLevels_ = 0;
    interruptBlocked_ = false;
    autovectorPending_ = false;
}

unsigned Core8051::step()
{
    if (interruptBlocked_) {
        interruptBlocked_ = false;
    } else if (sfrAt(sfr::IE) & sfr::IE_EA) {
        if (const unsigned entry = enterPendingInterrupt()) {
            account(entry);
            return entry;
        }
    }
    const unsigned used = autovectorPending_ ? executeAutovectored() : execute();
    ++instructions_;
    account(used);
    return used;
}

std::uint64_t Core8051::run(std::uint64_t cycles)
{
    const std::uint64_t start = cycles_;
    const std::uint64_t target = start + cycles;
    while (cycles_ < target) {
        step();
    }
    return cycles_ - start;
}

void Core8051::account(unsigned cycles)
{
    cycles_ += cycles;
    if ((sfrAt(sfr::TCON) & (sfr::TCON_TR0 | sfr::TCON_TR1)) || (sfrAt(sfr::T2CON) & sfr::T2CON_TR2)) {
        advanceTimers(cycles);
    }
}

// The vector instruction runs with the autovector byte patched in; the RAM is restored even if
// the instruction throws.
unsigned Core8051::executeAutovectored()
{
    autovectorPending_ = false;
    struct Restore {
        std::uint8_t& cell;
        std::uint8_t saved;
        ~Restore() { cell = saved; }
    } restore{ram_[autovectorAddress_], ram_[autovectorAddress_]};
    restore.cell = autovectorValue_;
    return execute();
}

std::uint16_t Core8051::pc() const { return pc_; }
void Core8051::setPc(std::uint16_t pc) { pc_ = pc; }
std::uint64_t Core8051::cycles() const { return cycles_; }
std::uint64_t Core8051::instructions() const { return instructions_; }
std::uint8_t Core8051::iram(std::uint8_t address) const { return iram_[address]; }
void Core8051::setIram(std::uint8_t address, std::uint8_t value) { iram_[address] = value; }

std::uint8_t Core8051::sfr(std::uint8_t address) const
{
    if (!ownsSfr(address)) {
        throw std::invalid_argument("SFR " + hex(address, 2) + " is not kept by the core");
    }
    if (address == sfr::PSW) {
        return pswWithParity();
    }
    return sfr_[address - 0x80];
}

void Core8051::setSfr(std::uint8_t address, std::uint8_t value)
{
    if (!ownsSfr(address)) {
        throw std::invalid_argument("SFR " + hex(address, 2) + " is not kept by the core");
    }
    storeSfr(address, value);
}

bool Core8051::ownsSfr(std::uint8_t address) { return address >= 0x80 && kOwnedSfrs[address - 0x80]; }

// Holds the bits that always read 1 and drops writes to the write-only clear registers.
void Core8051::storeSfr(std::uint8_t address, std::uint8_t value)
{
    switch (address) {
    case sfr::DPS:
        value &= 0x01;
        break;
    case sfr::PSW:
        value &= static_cast<std::uint8_t>(~sfr::PSW_P);
        break;
    case sfr::EXIF:
        value |= 0x08;
        break;
    case sfr::EIE:
    case sfr::EIP:
        value |= 0xE0;
        break;
    case sfr::EICON:
        value |= 0x40;
        break;
    // UNCONFIRMED what a write to INT2CLR/INT4CLR clears on the chip; the core keeps nothing.
    case sfr::INT2CLR:
    case sfr::INT4CLR:
        return;
    default:
        break;
    }
    sfr_[address - 0x80] = value;
}

void Core8051::writeSfr(std::uint8_t address, std::uint8_t value)
{
    if (!ownsSfr(address)) {
        bus_.writeSfr(address, value);
        return;
    }
    storeSfr(address, value);
    if (address == sfr::IE || address == sfr::IP || address == sfr::EIE || address == sfr::EIP) {
        interruptBlocked_ = true;
    }
}

std::uint8_t Core8051::readSfr(std::uint8_t address)
{
    if (!ownsSfr(address)) {
        return bus_.readSfr(address);
    }
    if (address == sfr::PSW) {
        return pswWithParity();
    }
    return sfr_[address - 0x80];
}

unsigned Core8051::movxStretch() const { return sfr_[sfr::CKCON - 0x80] & sfr::CKCON_MD; }

std::uint16_t Core8051::autopointerTarget(std::uint16_t address)
{
    const bool first = address == sfr::XAUTODAT1;
    const std::uint8_t high = first ? sfr::AUTOPTRH1 : sfr::AUTOPTRH2;
    const std::uint8_t low = first ? sfr::AUTOPTRL1 : sfr::AUTOPTRL2;
    const std::uint8_t increment = first ? sfr::AUTOPTRSETUP_APTR1INC : sfr::AUTOPTRSETUP_APTR2INC;
    const auto target = static_cast<std::uint16_t>(sfrAt(high) << 8 | sfrAt(low));
    if (sfrAt(sfr::AUTOPTRSETUP) & increment) {
        const auto next = static_cast<std::uint16_t>(target + 1);
        sfrAt(high) = static_cast<std::uint8_t>(next >> 8);
        sfrAt(low) = static_cast<std::uint8_t>(next);
    }
    return target;
}

bool Core8051::isAutodata(std::uint16_t address) const
{
    return (address == sfr::XAUTODAT1 || address == sfr::XAUTODAT2) &&
           (sfr_[sfr::AUTOPTRSETUP - 0x80] & sfr::AUTOPTRSETUP_APTREN);
}

std::uint8_t Core8051::readXdata(std::uint16_t address)
{
    if (address < ramSize_) {
        return ram_[address];
    }
    if (isAutodata(address)) {
        address = autopointerTarget(address);
        if (address < ramSize_) {
            return ram_[address];
        }
    }
    return bus_.readXdata(address);
}

void Core8051::writeXdata(std::uint16_t address, std::uint8_t value)
{
    if (address < ramSize_) {
        ram_[address] = value;
        return;
    }
    if (isAutodata(address)) {
        address = autopointerTarget(address);
        if (address < ramSize_) {
            ram_[address] = value;
            return;
        }
    }
    bus_.writeXdata(address, value);
}

std::uint8_t Core8051::readCode(std::uint16_t address) const
{
    if (address >= ramSize_) {
        throwCodeOutsideRam(address);
    }
    return ram_[address];
}

void Core8051::throwCodeOutsideRam(std::uint16_t address) const
{
    throw Unmodelled("code read at " + hex(address, 4) + " outside RAM (PC " + hex(opcodePc_, 4) + ")");
}

void Core8051::throwUndefinedOpcode(std::uint8_t opcode) const
{
    throw Unmodelled("undefined opcode " + hex(opcode, 2) + " at PC " + hex(opcodePc_, 4));
}

} // namespace sim
