// SPDX-License-Identifier: MIT
// Core state, reset, the public accessors and XDATA/code access. The step loop and the opcode
// switch are in Core8051Execute.cpp, interrupts and timers in their own files.
#include "Core8051.h"

#include "Core8051Access.h"
#include "Fx2Registers.h"
#include "Mnemonics8051.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

std::string Hex(unsigned value, int digits)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

} // namespace

Core8051::Core8051(std::span<std::uint8_t> ram, CoreBus& bus) : ram_(ram.data()), ramSize_(ram.size()), bus_(bus)
{
    Reset();
}

void Core8051::Reset()
{
    iram_.fill(0);
    sfr_.fill(0);
    SfrAt(fx2::sfr::SP) = 0x07;
    SfrAt(fx2::sfr::CKCON) = 0x01;
    SfrAt(fx2::sfr::EXIF) = 0x08;
    SfrAt(fx2::sfr::EIE) = 0xE0;
    SfrAt(fx2::sfr::EIP) = 0xE0;
    SfrAt(fx2::sfr::EICON) = 0x40;
    SfrAt(fx2::sfr::AUTOPTRSETUP) = 0x06;
    pc_ = 0;
    activeLevels_ = 0;
    interruptBlocked_ = false;
    autovectorPending_ = false;
    serial_ = {};
    serialDueAt_ = kIdle;
    traced_ = 0;
}

std::uint16_t Core8051::Pc() const
{
    return pc_;
}
void Core8051::SetPc(std::uint16_t pc)
{
    pc_ = pc;
}
std::uint64_t Core8051::Cycles() const
{
    return cycles_;
}
std::uint64_t Core8051::Instructions() const
{
    return instructions_;
}
std::uint8_t Core8051::Iram(std::uint8_t address) const
{
    return iram_[address];
}
void Core8051::SetIram(std::uint8_t address, std::uint8_t value)
{
    iram_[address] = value;
}

std::uint8_t Core8051::Sfr(std::uint8_t address) const
{
    if (!OwnsSfr(address)) {
        throw std::invalid_argument("SFR " + Hex(address, 2) + " is not kept by the core");
    }
    if (address == fx2::sfr::PSW) {
        return PswWithParity();
    }
    return sfr_[address - 0x80];
}

void Core8051::SetSfr(std::uint8_t address, std::uint8_t value)
{
    if (!OwnsSfr(address)) {
        throw std::invalid_argument("SFR " + Hex(address, 2) + " is not kept by the core");
    }
    StoreSfr(address, value);
}

bool Core8051::OwnsSfr(std::uint8_t address)
{
    return address >= 0x80 && kOwnedSfrs[address - 0x80];
}

unsigned Core8051::MovxStretch() const
{
    return sfr_[fx2::sfr::CKCON - 0x80] & fx2::sfr::CKCON_MD;
}

std::uint16_t Core8051::AutopointerTarget(std::uint16_t address)
{
    const bool first = address == fx2::reg::XAUTODAT1;
    const std::uint8_t high = first ? fx2::sfr::AUTOPTRH1 : fx2::sfr::AUTOPTRH2;
    const std::uint8_t low = first ? fx2::sfr::AUTOPTRL1 : fx2::sfr::AUTOPTRL2;
    const std::uint8_t increment = first ? fx2::sfr::AUTOPTRSETUP_APTR1INC : fx2::sfr::AUTOPTRSETUP_APTR2INC;
    const auto target = static_cast<std::uint16_t>(SfrAt(high) << 8 | SfrAt(low));
    if (SfrAt(fx2::sfr::AUTOPTRSETUP) & increment) {
        const auto next = static_cast<std::uint16_t>(target + 1);
        SfrAt(high) = static_cast<std::uint8_t>(next >> 8);
        SfrAt(low) = static_cast<std::uint8_t>(next);
    }
    return target;
}

bool Core8051::IsAutodata(std::uint16_t address) const
{
    return (address == fx2::reg::XAUTODAT1 || address == fx2::reg::XAUTODAT2) &&
           (sfr_[fx2::sfr::AUTOPTRSETUP - 0x80] & fx2::sfr::AUTOPTRSETUP_APTREN);
}

std::uint8_t Core8051::ReadXdata(std::uint16_t address)
{
    if (address < ramSize_) {
        return ram_[address];
    }
    if (IsAutodata(address)) {
        address = AutopointerTarget(address);
        if (address < ramSize_) {
            return ram_[address];
        }
    }
    return bus_.ReadXdata(address);
}

void Core8051::WriteXdata(std::uint16_t address, std::uint8_t value)
{
    ++xdataWrites_;
    if (address < ramSize_) {
        ram_[address] = value;
        return;
    }
    if (IsAutodata(address)) {
        address = AutopointerTarget(address);
        if (address < ramSize_) {
            ram_[address] = value;
            return;
        }
    }
    bus_.WriteXdata(address, value);
}

std::uint8_t Core8051::ReadCode(std::uint16_t address) const
{
    if (address >= ramSize_) {
        ThrowCodeOutsideRam(address);
    }
    return ram_[address];
}

void Core8051::ThrowCodeOutsideRam(std::uint16_t address) const
{
    throw Unmodelled("code read at " + Hex(address, 4) + " outside RAM (PC " + Hex(opcodePc_, 4) + ")");
}

std::vector<ExecutedInstruction> Core8051::RecentInstructions() const
{
    std::vector<ExecutedInstruction> recent;
    const std::uint64_t count = std::min<std::uint64_t>(traced_, kTraceLength);
    for (std::uint64_t i = traced_ - count; i < traced_; ++i)
        recent.push_back(trace_[i % kTraceLength]);
    return recent;
}

std::string Core8051::RecentInstructionsText() const
{
    std::string text;
    for (const ExecutedInstruction& each : RecentInstructions())
        text += "\n  " + Hex(each.Address, 4) + "  " + Mnemonic8051(each.Opcode);
    return text;
}

void Core8051::RethrowWithTrace(const Unmodelled& refusal) const
{
    throw Unmodelled(std::string(refusal.what()) + "; last instructions, oldest first:" + RecentInstructionsText());
}

void Core8051::ThrowUndefinedOpcode(std::uint8_t opcode) const
{
    throw Unmodelled("undefined opcode " + Hex(opcode, 2) + " at PC " + Hex(opcodePc_, 4));
}

} // namespace sim

namespace sim {

Core8051::State Core8051::CurrentState() const
{
    return {iram_, sfr_, pc_, activeLevels_, interruptBlocked_, autovectorPending_};
}

} // namespace sim
