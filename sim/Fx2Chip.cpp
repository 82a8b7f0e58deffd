// SPDX-License-Identifier: MIT
#include "Fx2Chip.h"

#include "Fx2Registers.h"

#include <cstdio>
#include <string>

namespace sim {

namespace {

constexpr std::size_t kFx2LpRamSize = 16 * 1024;
constexpr std::size_t kFx2RamSize = 8 * 1024;
constexpr unsigned kClocksPerCycle = 4;
// Revision reported in REVID, the simulator's choice: the register summary gives revision A as
// 0x01; what later silicon reports is UNCONFIRMED.
constexpr std::uint8_t kRevisionId = 0x04;
// USBCS bit 6 is reserved in the manual; boards differ there (ChipSettings::usbcsBit6).
constexpr std::uint8_t kUsbcsBoardBit = 1 << 6;
constexpr SimDuration kFrame = std::chrono::milliseconds(1);
constexpr SimDuration kMicroframe = std::chrono::microseconds(125);
// A run shorter than this is not looked at for a waiting loop; the longest loop looked for.
constexpr SimDuration kIdleLookAfter = std::chrono::microseconds(100);
constexpr unsigned kIdleLoopLength = 64;

std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

bool inScratch(std::uint16_t address)
{
    return address >= fx2::reg::SCRATCH_FIRST && address <= fx2::reg::SCRATCH_LAST;
}

// Registers kept as storage only: nothing in the model depends on them. Their reset values
// are the register summary's (IFCONFIG 1000 0000, the others 0).
constexpr std::uint8_t kIfconfigReset = 0x80;

std::map<std::uint16_t, std::uint8_t> plainRegisters(Fx2Variant variant)
{
    std::map<std::uint16_t, std::uint8_t> registers{{fx2::reg::IFCONFIG, kIfconfigReset},
                                                    {fx2::reg::UART230, 0},
                                                    {fx2::reg::REVCTL, 0},
                                                    {fx2::reg::PORTACFG, 0},
                                                    {fx2::reg::PORTCCFG, 0},
                                                    {fx2::reg::PORTECFG, 0}};
    if (variant == Fx2Variant::Fx2Lp)
        registers.emplace(fx2::reg::GPCR2, 0);
    return registers;
}

std::vector<std::uint8_t> sized(std::vector<std::uint8_t> contents, std::size_t size)
{
    contents.resize(size, 0);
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
    const unsigned clockMHz = 12u << ((cpucs & fx2::reg::CPUCS_CLKSPD) >> 3);
    return SimDuration{48 / clockMHz * kClocksPerCycle};
}

} // namespace

std::size_t Fx2Chip::ramSize(Fx2Variant variant)
{
    return variant == Fx2Variant::Fx2Lp ? kFx2LpRamSize : kFx2RamSize;
}

Fx2Chip::Fx2Chip(const ChipSettings& settings, std::vector<std::uint8_t> ramContents,
                 std::vector<std::uint8_t> scratchContents, SimTime powerUpTime)
    : settings_(settings),
      ram_(sized(std::move(ramContents), ramSize(settings.variant))),
      scratch_(sized(std::move(scratchContents), fx2::reg::SCRATCH_SIZE)),
      plainRegisters_(plainRegisters(settings.variant)),
      interrupts_([this] { setExifBits(fx2::sfr::EXIF_USBINT); }),
      endpoint0_(interrupts_, [this](std::uint16_t address) { return tableByte(address); }),
      i2c_([this] { setExifBits(fx2::sfr::EXIF_I2CINT); }),
      link_({[this] { busReset(); }, [this] { interrupts_.raiseUsb(fx2::reg::USBIRQ_HSGRANT); }},
            settings.highSpeedPort),
      core_(ram_, *this),
      clockBase_(powerUpTime),
      cycleTime_(cycleTimeFor(cpucs_))
{
    core_.reset();
    cycleBase_ = core_.cycles();
    core_.setClockMHz(cpuClockMHz());
    link_.attach(powerUpTime);
}

SimTime Fx2Chip::now() const
{
    return clockBase_ + cycleTime_ * (core_.cycles() - cycleBase_);
}

unsigned Fx2Chip::cpuClockMHz() const
{
    return 12u << ((cpucs_ & fx2::reg::CPUCS_CLKSPD) >> 3);
}

void Fx2Chip::rebaseClock()
{
    clockBase_ = now();
    cycleBase_ = core_.cycles();
    cycleTime_ = cycleTimeFor(cpucs_);
    core_.setClockMHz(cpuClockMHz());
}

void Fx2Chip::runUntil(SimTime until)
{
    processBusEvents();
    while (now() < until && link_.state() != UsbLink::State::AwaitingHost) {
        SimTime stop = until;
        if (const auto busEvent = i2c_.nextEvent(); busEvent && *busEvent < stop)
            stop = *busEvent;
        if (const auto linkEvent = link_.nextEvent(); linkEvent && *linkEvent < stop)
            stop = *linkEvent;
        if (coreHeld() || coreStopped_) {
            clockBase_ += stop - now();
        } else {
            const bool waits = waitsForTheBus(stop);
            const std::uint64_t cycles = (stop - now() + cycleTime_ - SimDuration{1}) / cycleTime_;
            if (waits)
                core_.idle(cycles);
            else
                core_.run(cycles == 0 ? 1 : cycles);
        }
        processBusEvents();
    }
}

// A core that goes round a loop and comes back to the same state, having written nothing and
// read nothing that changes with time, will go round it unchanged until the host, the I2C bus
// or the connection changes what it reads: none of them does before `stop`. Such a core (the
// helper polling for a SETUP, a firmware spinning on `SJMP $`) is not run instruction by
// instruction there; every other core is. Only runs long enough to be worth the look are looked
// at, and the look itself runs the instructions it takes.
bool Fx2Chip::waitsForTheBus(SimTime stop)
{
    if (stop - now() < kIdleLookAfter || core_.serialBusy())
        return false;
    const Core8051::State before = core_.state();
    const std::uint64_t writes = core_.xdataWrites();
    const std::uint64_t timedReads = timedReads_;
    for (unsigned taken = 0; taken < kIdleLoopLength && now() < stop; ++taken) {
        core_.run(1);
        if (core_.pc() == before.pc)
            return now() < stop && core_.state() == before && core_.xdataWrites() == writes &&
                   timedReads_ == timedReads;
    }
    return false;
}

void Fx2Chip::processBusEvents()
{
    i2c_.update(now());
    link_.update(now());
}

// The onset of a bus reset (TRM §4.4.2.4): URES, and the address goes back to 0 (TRM §2.3.9).
void Fx2Chip::busReset()
{
    functionAddress_ = 0;
    interrupts_.raiseUsb(fx2::reg::USBIRQ_URES);
}

// SUDPTR tables are read from on-chip RAM (TRM §8.7).
std::uint8_t Fx2Chip::tableByte(std::uint16_t address)
{
    if (address < ram_.size())
        return ram_[address];
    if (inScratch(address))
        return scratch_[address - fx2::reg::SCRATCH_FIRST];
    throw Unmodelled("SUDPTR table outside RAM at " + hex4(address));
}

void Fx2Chip::setExifBits(std::uint8_t bits)
{
    core_.setSfr(fx2::sfr::EXIF, core_.sfr(fx2::sfr::EXIF) | bits);
}

void Fx2Chip::receiveSetup(const SetupPacket& setup)
{
    endpoint0_.receiveSetup(setup);
    setExifBits(fx2::sfr::EXIF_USBINT);
    if (coreHeld())
        usbIntWhileHeld_ = true;
}

void Fx2Chip::writeCpucs(std::uint8_t value, bool fromHost)
{
    if ((value & fx2::reg::CPUCS_CLKSPD) == fx2::reg::CPUCS_CLKSPD) {
        ++reservedClockWrites_;
        value = static_cast<std::uint8_t>((value & ~fx2::reg::CPUCS_CLKSPD) | (cpucs_ & fx2::reg::CPUCS_CLKSPD));
    }
    const bool wasHeld = coreHeld();
    const std::uint8_t held = fromHost ? (value & fx2::reg::CPUCS_8051RES) : (cpucs_ & fx2::reg::CPUCS_8051RES);
    cpucs_ = static_cast<std::uint8_t>(
        (value & (fx2::reg::CPUCS_PRTCSTB | fx2::reg::CPUCS_CLKSPD | fx2::reg::CPUCS_CLKINV | fx2::reg::CPUCS_CLKOE)) |
        held);
    rebaseClock();
    if (wasHeld && !coreHeld()) {
        // Released: the core starts at 0x0000 with RAM as loaded. The SETUP interrupts latched
        // meanwhile (at least the request that releases it) are still pending.
        core_.reset();
        cycleBase_ = core_.cycles();
        if (usbIntWhileHeld_)
            setExifBits(fx2::sfr::EXIF_USBINT);
        usbIntWhileHeld_ = false;
    }
}

// DISCON switches the D+ pull-up (TRM §3.6): setting it takes the board off the bus, and
// renumeration sets the address back to 0 (TRM §2.3.9); clearing it makes the host see a new
// device, which it resets and enumerates. The core stops its run at the change so that the
// host's timeline starts at the write.
void Fx2Chip::writeUsbcs(std::uint8_t value)
{
    if (value & fx2::reg::USBCS_SIGRSUME)
        throw Unmodelled("USBCS.SIGRSUME (remote wake-up)");
    const bool wasDisconnected = usbcs_ & fx2::reg::USBCS_DISCON;
    usbcs_ = value & (fx2::reg::USBCS_DISCON | fx2::reg::USBCS_RENUM | fx2::reg::USBCS_NOSYNSOF);
    const bool disconnected = usbcs_ & fx2::reg::USBCS_DISCON;
    if (disconnected == wasDisconnected)
        return;
    if (disconnected) {
        link_.detach();
        functionAddress_ = 0;
    } else {
        link_.attach(now());
    }
    core_.endRun();
}

void Fx2Chip::recordOutOfReach(unsigned& count, std::uint16_t address)
{
    ++count;
    outOfReach_.lastAddress = address;
}

// A register the model does not have is out of the request's reach like unmapped memory.
std::uint8_t Fx2Chip::hostRead(std::uint16_t address)
{
    if (address < ram_.size())
        return ram_[address];
    if (inScratch(address))
        return scratch_[address - fx2::reg::SCRATCH_FIRST];
    if (address == fx2::reg::I2DAT)
        return i2c_.peekI2dat();
    if (address >= fx2::reg::CPUCS) {
        try {
            return readRegister(address);
        } catch (const Unmodelled&) {
        }
    }
    recordOutOfReach(outOfReach_.reads, address);
    return 0x00;
}

void Fx2Chip::hostWrite(std::uint16_t address, std::uint8_t value)
{
    if (!hostWriteAt(address, value))
        recordOutOfReach(outOfReach_.writes, address);
}

std::uint8_t Fx2Chip::readXdata(std::uint16_t address)
{
    return located(address, core_, [&] { return readXdataAt(address); });
}

void Fx2Chip::writeXdata(std::uint16_t address, std::uint8_t value)
{
    located(address, core_, [&] { writeXdataAt(address, value); });
}

// False for a write the request cannot make, which is dropped.
bool Fx2Chip::hostWriteAt(std::uint16_t address, std::uint8_t value)
{
    if (address < ram_.size())
        ram_[address] = value;
    else if (inScratch(address))
        scratch_[address - fx2::reg::SCRATCH_FIRST] = value;
    else if (address == fx2::reg::CPUCS)
        writeCpucs(value, true);
    else
        return false;
    return true;
}

std::uint8_t Fx2Chip::readXdataAt(std::uint16_t address)
{
    if (inScratch(address))
        return scratch_[address - fx2::reg::SCRATCH_FIRST];
    return readRegister(address);
}

void Fx2Chip::writeXdataAt(std::uint16_t address, std::uint8_t value)
{
    if (inScratch(address))
        scratch_[address - fx2::reg::SCRATCH_FIRST] = value;
    else
        writeRegister(address, value);
}

std::uint8_t Fx2Chip::readRegister(std::uint16_t address)
{
    switch (address) {
    case fx2::reg::CPUCS: return cpucs_;
    case fx2::reg::USBCS:
        return static_cast<std::uint8_t>(usbcs_ | (link_.highSpeed() ? fx2::reg::USBCS_HSM : 0) |
                                         (settings_.usbcsBit6 ? kUsbcsBoardBit : 0));
    case fx2::reg::FNADDR: return functionAddress_;
    case fx2::reg::REVID: return kRevisionId;
    case fx2::reg::USBFRAMEH: ++timedReads_; return static_cast<std::uint8_t>((now() / kFrame >> 8) & 0x07);
    case fx2::reg::USBFRAMEL: ++timedReads_; return static_cast<std::uint8_t>(now() / kFrame & 0xFF);
    case fx2::reg::MICROFRAME: ++timedReads_; return static_cast<std::uint8_t>(now() / kMicroframe % 8);
    case fx2::reg::I2CS: ++timedReads_; return i2c_.readI2cs(now());
    case fx2::reg::I2DAT: ++timedReads_; return i2c_.readI2dat(now(), core_.instructions());
    case fx2::reg::I2CTL: return i2c_.readI2ctl();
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
    case fx2::reg::CPUCS: writeCpucs(value, false); return;
    case fx2::reg::USBCS: writeUsbcs(value); return;
    case fx2::reg::FNADDR:
    case fx2::reg::REVID:
    case fx2::reg::USBFRAMEH:
    case fx2::reg::USBFRAMEL:
    case fx2::reg::MICROFRAME: return; // read-only
    case fx2::reg::I2CS: i2c_.writeI2cs(value, now(), core_.instructions()); return;
    case fx2::reg::I2DAT: i2c_.writeI2dat(value, now()); return;
    case fx2::reg::I2CTL: i2c_.writeI2ctl(value); return;
    case fx2::reg::UART230:
        plainRegisters_[address] = value;
        core_.setUart230(value & (fx2::reg::UART230_230UART0 | fx2::reg::UART230_230UART1));
        return;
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
