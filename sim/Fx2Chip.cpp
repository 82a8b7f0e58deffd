// SPDX-License-Identifier: MIT
#include "Fx2Chip.h"

#include "Fx2Registers.h"
#include "helper_protocol.h"

#include <cstdio>
#include <string>

namespace sim {

namespace {

constexpr std::size_t kFx2LpRamSize = 16 * 1024;
constexpr std::size_t kFx2RamSize = 8 * 1024;
constexpr unsigned kClocksPerCycle = 4;
// Revision reported in REVID; the value of a given silicon revision is UNCONFIRMED.
constexpr std::uint8_t kRevisionId = 0x04;
// USBCS bit 6 is reserved in the manual; boards differ there (a board setting).
constexpr std::uint8_t kUsbcsBoardBit = HELPER_USBCS_EEPROM_BIT;
constexpr SimDuration kFrame = std::chrono::milliseconds(1);
constexpr SimDuration kMicroframe = std::chrono::microseconds(125);

std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

bool inScratch(std::uint16_t address)
{
    return address >= reg::SCRATCH_FIRST && address <= reg::SCRATCH_LAST;
}

// Registers kept as storage only: nothing in the model depends on them. Their reset values
// are taken as 0 (UNCONFIRMED).
std::map<std::uint16_t, std::uint8_t> plainRegisters(Fx2Variant variant)
{
    std::map<std::uint16_t, std::uint8_t> registers{{reg::IFCONFIG, 0}, {reg::UART230, 0}, {reg::REVCTL, 0},
                                                    {reg::PORTACFG, 0}, {reg::PORTCCFG, 0}, {reg::PORTECFG, 0}};
    if (variant == Fx2Variant::Fx2Lp)
        registers.emplace(reg::GPCR2, 0);
    return registers;
}

std::vector<std::uint8_t> sizedRam(std::vector<std::uint8_t> contents, Fx2Variant variant)
{
    contents.resize(Fx2Chip::ramSize(variant), 0);
    return contents;
}

// Runs one register access; what it finds unmodelled is reported with the address and PC.
template <class Access>
auto located(std::uint16_t address, const Core8051& core, Access access)
{
    try {
        return access();
    } catch (const Unmodelled& e) {
        throw Unmodelled(std::string(e.what()) + " at " + hex4(address) + " (PC " + hex4(core.pc()) + ")");
    }
}

SimDuration cycleTimeFor(std::uint8_t cpucs)
{
    const unsigned clockMHz = 12u << ((cpucs & reg::CPUCS_CLKSPD) >> 3);
    return SimDuration{48 / clockMHz * kClocksPerCycle};
}

} // namespace

std::size_t Fx2Chip::ramSize(Fx2Variant variant)
{
    return variant == Fx2Variant::Fx2Lp ? kFx2LpRamSize : kFx2RamSize;
}

Fx2Chip::Fx2Chip(const ChipSettings& settings, std::vector<std::uint8_t> ramContents, SimTime powerUpTime)
    : settings_(settings),
      ram_(sizedRam(std::move(ramContents), settings.variant)),
      plainRegisters_(plainRegisters(settings.variant)),
      interrupts_([this] { setExifBits(reg::EXIF_USBINT); }),
      endpoint0_(interrupts_),
      i2c_([this] { setExifBits(reg::EXIF_I2CINT); }),
      core_(ram_, *this),
      clockBase_(powerUpTime),
      cycleTime_(cycleTimeFor(cpucs_))
{
    core_.reset();
    cycleBase_ = core_.cycles();
}

SimTime Fx2Chip::now() const
{
    return clockBase_ + cycleTime_ * (core_.cycles() - cycleBase_);
}

unsigned Fx2Chip::cpuClockMHz() const
{
    return 12u << ((cpucs_ & reg::CPUCS_CLKSPD) >> 3);
}

void Fx2Chip::rebaseClock()
{
    clockBase_ = now();
    cycleBase_ = core_.cycles();
    cycleTime_ = cycleTimeFor(cpucs_);
}

void Fx2Chip::runUntil(SimTime until)
{
    processBusEvents();
    while (now() < until) {
        SimTime stop = until;
        if (const auto busEvent = i2c_.nextEvent(); busEvent && *busEvent < stop)
            stop = *busEvent;
        if (coreHeld()) {
            clockBase_ += stop - now();
        } else {
            const std::uint64_t cycles = (stop - now() + cycleTime_ - SimDuration{1}) / cycleTime_;
            core_.run(cycles == 0 ? 1 : cycles);
        }
        processBusEvents();
    }
}

void Fx2Chip::processBusEvents()
{
    i2c_.update(now());
}

void Fx2Chip::setExifBits(std::uint8_t bits)
{
    core_.setSfr(reg::SFR_EXIF, core_.sfr(reg::SFR_EXIF) | bits);
}

void Fx2Chip::receiveSetup(const SetupPacket& setup)
{
    endpoint0_.receiveSetup(setup);
    setExifBits(reg::EXIF_USBINT);
    if (coreHeld())
        usbIntWhileHeld_ = true;
}

void Fx2Chip::writeCpucs(std::uint8_t value, bool fromHost)
{
    if ((value & reg::CPUCS_CLKSPD) == reg::CPUCS_CLKSPD)
        throw Unmodelled("CLKSPD = 11 (reserved)");
    const bool wasHeld = coreHeld();
    const std::uint8_t held = fromHost ? (value & reg::CPUCS_8051RES) : (cpucs_ & reg::CPUCS_8051RES);
    cpucs_ = static_cast<std::uint8_t>(
        (value & (reg::CPUCS_PRTCSTB | reg::CPUCS_CLKSPD | reg::CPUCS_CLKINV | reg::CPUCS_CLKOE)) | held);
    rebaseClock();
    if (wasHeld && !coreHeld()) {
        // Released: the core starts at 0x0000 with RAM as loaded. The SETUP interrupts latched
        // meanwhile (at least the request that releases it) are still pending.
        core_.reset();
        cycleBase_ = core_.cycles();
        if (usbIntWhileHeld_)
            setExifBits(reg::EXIF_USBINT);
        usbIntWhileHeld_ = false;
    }
}

void Fx2Chip::writeUsbcs(std::uint8_t value)
{
    if (value & reg::USBCS_DISCON)
        throw Unmodelled("USBCS.DISCON (disconnect and renumeration)");
    if (value & reg::USBCS_SIGRSUME)
        throw Unmodelled("USBCS.SIGRSUME (remote wake-up)");
    usbcs_ = value & (reg::USBCS_RENUM | reg::USBCS_NOSYNSOF);
}

std::uint8_t Fx2Chip::hostRead(std::uint16_t address)
{
    return located(address, core_, [&] { return hostReadAt(address); });
}

void Fx2Chip::hostWrite(std::uint16_t address, std::uint8_t value)
{
    located(address, core_, [&] { hostWriteAt(address, value); });
}

std::uint8_t Fx2Chip::readXdata(std::uint16_t address)
{
    return located(address, core_, [&] { return readXdataAt(address); });
}

void Fx2Chip::writeXdata(std::uint16_t address, std::uint8_t value)
{
    located(address, core_, [&] { writeXdataAt(address, value); });
}

std::uint8_t Fx2Chip::hostReadAt(std::uint16_t address)
{
    if (address < ram_.size())
        return ram_[address];
    if (inScratch(address))
        return scratch_[address - reg::SCRATCH_FIRST];
    if (address == reg::I2DAT)
        return i2c_.peekI2dat();
    return readRegister(address);
}

void Fx2Chip::hostWriteAt(std::uint16_t address, std::uint8_t value)
{
    if (address < ram_.size())
        ram_[address] = value;
    else if (inScratch(address))
        scratch_[address - reg::SCRATCH_FIRST] = value;
    else if (address == reg::CPUCS)
        writeCpucs(value, true);
}

std::uint8_t Fx2Chip::readXdataAt(std::uint16_t address)
{
    if (inScratch(address))
        return scratch_[address - reg::SCRATCH_FIRST];
    return readRegister(address);
}

void Fx2Chip::writeXdataAt(std::uint16_t address, std::uint8_t value)
{
    if (inScratch(address))
        scratch_[address - reg::SCRATCH_FIRST] = value;
    else
        writeRegister(address, value);
}

std::uint8_t Fx2Chip::readRegister(std::uint16_t address)
{
    switch (address) {
    case reg::CPUCS: return cpucs_;
    case reg::USBCS:
        return static_cast<std::uint8_t>(usbcs_ | reg::USBCS_HSM | (settings_.usbcsBit6 ? kUsbcsBoardBit : 0));
    case reg::FNADDR: return functionAddress_;
    case reg::REVID: return kRevisionId;
    case reg::USBFRAMEH: return static_cast<std::uint8_t>((now() / kFrame >> 8) & 0x07);
    case reg::USBFRAMEL: return static_cast<std::uint8_t>(now() / kFrame & 0xFF);
    case reg::MICROFRAME: return static_cast<std::uint8_t>(now() / kMicroframe % 8);
    case reg::I2CS: return i2c_.readI2cs(now());
    case reg::I2DAT: return i2c_.readI2dat(now());
    case reg::I2CTL: return i2c_.readI2ctl();
    default: break;
    }
    if (UsbInterrupts::owns(address))
        return interrupts_.read(address);
    if (ControlEndpoint::owns(address))
        return endpoint0_.read(address);
    if (const auto plain = plainRegisters_.find(address); plain != plainRegisters_.end())
        return plain->second;
    throw Unmodelled("read of an unmodelled address");
}

void Fx2Chip::writeRegister(std::uint16_t address, std::uint8_t value)
{
    switch (address) {
    case reg::CPUCS: writeCpucs(value, false); return;
    case reg::USBCS: writeUsbcs(value); return;
    case reg::FNADDR:
    case reg::REVID:
    case reg::USBFRAMEH:
    case reg::USBFRAMEL:
    case reg::MICROFRAME:
        return;  // read-only
    case reg::I2CS: i2c_.writeI2cs(value, now()); return;
    case reg::I2DAT: i2c_.writeI2dat(value, now()); return;
    case reg::I2CTL: i2c_.writeI2ctl(value); return;
    default: break;
    }
    if (UsbInterrupts::owns(address)) {
        interrupts_.write(address, value);
        return;
    }
    if (ControlEndpoint::owns(address)) {
        endpoint0_.write(address, value);
        return;
    }
    if (const auto plain = plainRegisters_.find(address); plain != plainRegisters_.end()) {
        plain->second = value;
        return;
    }
    throw Unmodelled("write to an unmodelled address");
}

std::uint8_t Fx2Chip::readSfr(std::uint8_t address)
{
    return located(address, core_, []() -> std::uint8_t { throw Unmodelled("read of an unmodelled SFR"); });
}

void Fx2Chip::writeSfr(std::uint8_t address, std::uint8_t)
{
    located(address, core_, [] { throw Unmodelled("write to an unmodelled SFR"); });
}

int Fx2Chip::autovectorByte(std::uint16_t vector)
{
    return interrupts_.autovectorByte(vector);
}

} // namespace sim
