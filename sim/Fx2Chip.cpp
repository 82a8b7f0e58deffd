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
// USBCS bit 6 is reserved in the manual; boards differ there (ChipSettings::UsbcsBit6).
constexpr std::uint8_t kUsbcsBoardBit = 1 << 6;
constexpr SimDuration kFrame = std::chrono::milliseconds(1);
constexpr SimDuration kMicroframe = std::chrono::microseconds(125);
// A run shorter than this is not looked at for a waiting loop; the longest loop looked for.
constexpr SimDuration kIdleLookAfter = std::chrono::microseconds(100);
constexpr unsigned kIdleLoopLength = 64;

std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

bool InScratch(std::uint16_t address)
{
    return address >= fx2::reg::SCRATCH_FIRST && address <= fx2::reg::SCRATCH_LAST;
}

// Registers kept as storage only: nothing in the model depends on them. Their reset values
// are the register summary's (IFCONFIG 1000 0000, the others 0).
constexpr std::uint8_t kIfconfigReset = 0x80;

std::map<std::uint16_t, std::uint8_t> PlainRegisters(Fx2Variant variant)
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

std::vector<std::uint8_t> Sized(std::vector<std::uint8_t> contents, std::size_t size)
{
    contents.resize(size, 0);
    return contents;
}

// Runs one register access; what it finds unmodelled is reported with the address and PC.
template <class Access>
auto Located(std::uint16_t address, const Core8051& core, Access access)
{
    try {
        return access();
    } catch (const Unmodelled& e) {
        throw Unmodelled(std::string(e.what()) + " at " + Hex4(address) + " (PC " + Hex4(core.Pc()) + ")");
    }
}

SimDuration CycleTimeFor(std::uint8_t cpucs)
{
    const unsigned clockMHz = 12u << ((cpucs & fx2::reg::CPUCS_CLKSPD) >> 3);
    return SimDuration{48 / clockMHz * kClocksPerCycle};
}

} // namespace

std::size_t Fx2Chip::RamSize(Fx2Variant variant)
{
    return variant == Fx2Variant::Fx2Lp ? kFx2LpRamSize : kFx2RamSize;
}

Fx2Chip::Fx2Chip(const ChipSettings& settings, std::vector<std::uint8_t> ramContents,
                 std::vector<std::uint8_t> scratchContents, SimTime powerUpTime)
    : settings_(settings),
      ram_(Sized(std::move(ramContents), RamSize(settings.Variant))),
      scratch_(Sized(std::move(scratchContents), fx2::reg::SCRATCH_SIZE)),
      plainRegisters_(PlainRegisters(settings.Variant)),
      interrupts_([this] { SetExifBits(fx2::sfr::EXIF_USBINT); }),
      endpoint0_(interrupts_, [this](std::uint16_t address) { return TableByte(address); }),
      i2c_([this] { SetExifBits(fx2::sfr::EXIF_I2CINT); }),
      link_({[this] { BusReset(); }, [this] { interrupts_.RaiseUsb(fx2::reg::USBIRQ_HSGRANT); }},
            settings.HighSpeedPort),
      core_(ram_, *this),
      clockBase_(powerUpTime),
      cycleTime_(CycleTimeFor(cpucs_))
{
    core_.Reset();
    cycleBase_ = core_.Cycles();
    core_.SetClockMHz(CpuClockMHz());
    link_.Attach(powerUpTime);
}

SimTime Fx2Chip::Now() const
{
    return clockBase_ + cycleTime_ * (core_.Cycles() - cycleBase_);
}

unsigned Fx2Chip::CpuClockMHz() const
{
    return 12u << ((cpucs_ & fx2::reg::CPUCS_CLKSPD) >> 3);
}

void Fx2Chip::RebaseClock()
{
    clockBase_ = Now();
    cycleBase_ = core_.Cycles();
    cycleTime_ = CycleTimeFor(cpucs_);
    core_.SetClockMHz(CpuClockMHz());
}

void Fx2Chip::RunUntil(SimTime until)
{
    ProcessBusEvents();
    while (Now() < until && link_.CurrentState() != UsbLink::State::AwaitingHost) {
        SimTime stop = until;
        if (const auto busEvent = i2c_.NextEvent(); busEvent && *busEvent < stop)
            stop = *busEvent;
        if (const auto linkEvent = link_.NextEvent(); linkEvent && *linkEvent < stop)
            stop = *linkEvent;
        if (CoreHeld() || coreStopped_) {
            clockBase_ += stop - Now();
        } else {
            const bool waits = WaitsForTheBus(stop);
            const std::uint64_t cycles = (stop - Now() + cycleTime_ - SimDuration{1}) / cycleTime_;
            if (waits)
                core_.Idle(cycles);
            else
                core_.Run(cycles == 0 ? 1 : cycles);
        }
        ProcessBusEvents();
    }
}

// A core that goes round a loop and comes back to the same state, having written nothing and
// read nothing that changes with time, will go round it unchanged until the host, the I2C bus
// or the connection changes what it reads: none of them does before `stop`. Such a core (the
// helper polling for a SETUP, a firmware spinning on `SJMP $`) is not run instruction by
// instruction there; every other core is. Only runs long enough to be worth the look are looked
// at, and the look itself runs the instructions it takes.
bool Fx2Chip::WaitsForTheBus(SimTime stop)
{
    if (stop - Now() < kIdleLookAfter || core_.SerialBusy())
        return false;
    const Core8051::State before = core_.CurrentState();
    const std::uint64_t writes = core_.XdataWrites();
    const std::uint64_t timedReads = timedReads_;
    for (unsigned taken = 0; taken < kIdleLoopLength && Now() < stop; ++taken) {
        core_.Run(1);
        if (core_.Pc() == before.Pc)
            return Now() < stop && core_.CurrentState() == before && core_.XdataWrites() == writes &&
                   timedReads_ == timedReads;
    }
    return false;
}

void Fx2Chip::ProcessBusEvents()
{
    i2c_.Update(Now());
    link_.Update(Now());
}

// The onset of a bus reset (TRM §4.4.2.4): URES, and the address goes back to 0 (TRM §2.3.9).
void Fx2Chip::BusReset()
{
    functionAddress_ = 0;
    interrupts_.RaiseUsb(fx2::reg::USBIRQ_URES);
}

// SUDPTR tables are read from on-chip RAM (TRM §8.7).
std::uint8_t Fx2Chip::TableByte(std::uint16_t address)
{
    if (address < ram_.size())
        return ram_[address];
    if (InScratch(address))
        return scratch_[address - fx2::reg::SCRATCH_FIRST];
    throw Unmodelled("SUDPTR table outside RAM at " + Hex4(address));
}

void Fx2Chip::SetExifBits(std::uint8_t bits)
{
    core_.SetSfr(fx2::sfr::EXIF, core_.Sfr(fx2::sfr::EXIF) | bits);
}

void Fx2Chip::ReceiveSetup(const SetupPacket& setup)
{
    endpoint0_.ReceiveSetup(setup);
    SetExifBits(fx2::sfr::EXIF_USBINT);
    if (CoreHeld())
        usbIntWhileHeld_ = true;
}

void Fx2Chip::WriteCpucs(std::uint8_t value, bool fromHost)
{
    if ((value & fx2::reg::CPUCS_CLKSPD) == fx2::reg::CPUCS_CLKSPD) {
        ++reservedClockWrites_;
        value = static_cast<std::uint8_t>((value & ~fx2::reg::CPUCS_CLKSPD) | (cpucs_ & fx2::reg::CPUCS_CLKSPD));
    }
    const bool wasHeld = CoreHeld();
    const std::uint8_t held = fromHost ? (value & fx2::reg::CPUCS_8051RES) : (cpucs_ & fx2::reg::CPUCS_8051RES);
    cpucs_ = static_cast<std::uint8_t>(
        (value & (fx2::reg::CPUCS_PRTCSTB | fx2::reg::CPUCS_CLKSPD | fx2::reg::CPUCS_CLKINV | fx2::reg::CPUCS_CLKOE)) |
        held);
    RebaseClock();
    if (wasHeld && !CoreHeld()) {
        // Released: the core starts at 0x0000 with RAM as loaded. The SETUP interrupts latched
        // meanwhile (at least the request that releases it) are still pending.
        core_.Reset();
        cycleBase_ = core_.Cycles();
        if (usbIntWhileHeld_)
            SetExifBits(fx2::sfr::EXIF_USBINT);
        usbIntWhileHeld_ = false;
    }
}

// DISCON switches the D+ pull-up (TRM §3.6): setting it takes the board off the bus, and
// renumeration sets the address back to 0 (TRM §2.3.9); clearing it makes the host see a new
// device, which it resets and enumerates. The core stops its run at the change so that the
// host's timeline starts at the write.
void Fx2Chip::WriteUsbcs(std::uint8_t value)
{
    if (value & fx2::reg::USBCS_SIGRSUME)
        throw Unmodelled("USBCS.SIGRSUME (remote wake-up)");
    const bool wasDisconnected = usbcs_ & fx2::reg::USBCS_DISCON;
    usbcs_ = value & (fx2::reg::USBCS_DISCON | fx2::reg::USBCS_RENUM | fx2::reg::USBCS_NOSYNSOF);
    const bool disconnected = usbcs_ & fx2::reg::USBCS_DISCON;
    if (disconnected == wasDisconnected)
        return;
    if (disconnected) {
        link_.Detach();
        functionAddress_ = 0;
    } else {
        link_.Attach(Now());
    }
    core_.EndRun();
}

void Fx2Chip::RecordOutOfReach(unsigned& count, std::uint16_t address)
{
    ++count;
    outOfReach_.LastAddress = address;
}

// A register the model does not have is out of the request's reach like unmapped memory.
std::uint8_t Fx2Chip::HostRead(std::uint16_t address)
{
    if (address < ram_.size())
        return ram_[address];
    if (InScratch(address))
        return scratch_[address - fx2::reg::SCRATCH_FIRST];
    if (address == fx2::reg::I2DAT)
        return i2c_.PeekI2dat();
    if (address >= fx2::reg::CPUCS) {
        try {
            return ReadRegister(address);
        } catch (const Unmodelled&) {
        }
    }
    RecordOutOfReach(outOfReach_.Reads, address);
    return 0x00;
}

void Fx2Chip::HostWrite(std::uint16_t address, std::uint8_t value)
{
    if (!HostWriteAt(address, value))
        RecordOutOfReach(outOfReach_.Writes, address);
}

std::uint8_t Fx2Chip::ReadXdata(std::uint16_t address)
{
    return Located(address, core_, [&] { return ReadXdataAt(address); });
}

void Fx2Chip::WriteXdata(std::uint16_t address, std::uint8_t value)
{
    Located(address, core_, [&] { WriteXdataAt(address, value); });
}

// False for a write the request cannot make, which is dropped.
bool Fx2Chip::HostWriteAt(std::uint16_t address, std::uint8_t value)
{
    if (address < ram_.size())
        ram_[address] = value;
    else if (InScratch(address))
        scratch_[address - fx2::reg::SCRATCH_FIRST] = value;
    else if (address == fx2::reg::CPUCS)
        WriteCpucs(value, true);
    else
        return false;
    return true;
}

std::uint8_t Fx2Chip::ReadXdataAt(std::uint16_t address)
{
    if (InScratch(address))
        return scratch_[address - fx2::reg::SCRATCH_FIRST];
    return ReadRegister(address);
}

void Fx2Chip::WriteXdataAt(std::uint16_t address, std::uint8_t value)
{
    if (InScratch(address))
        scratch_[address - fx2::reg::SCRATCH_FIRST] = value;
    else
        WriteRegister(address, value);
}

std::uint8_t Fx2Chip::ReadRegister(std::uint16_t address)
{
    switch (address) {
    case fx2::reg::CPUCS: return cpucs_;
    case fx2::reg::USBCS:
        return static_cast<std::uint8_t>(usbcs_ | (link_.HighSpeed() ? fx2::reg::USBCS_HSM : 0) |
                                         (settings_.UsbcsBit6 ? kUsbcsBoardBit : 0));
    case fx2::reg::FNADDR: return functionAddress_;
    case fx2::reg::REVID: return kRevisionId;
    case fx2::reg::USBFRAMEH: ++timedReads_; return static_cast<std::uint8_t>((Now() / kFrame >> 8) & 0x07);
    case fx2::reg::USBFRAMEL: ++timedReads_; return static_cast<std::uint8_t>(Now() / kFrame & 0xFF);
    case fx2::reg::MICROFRAME: ++timedReads_; return static_cast<std::uint8_t>(Now() / kMicroframe % 8);
    case fx2::reg::I2CS: ++timedReads_; return i2c_.ReadI2cs(Now());
    case fx2::reg::I2DAT: ++timedReads_; return i2c_.ReadI2dat(Now(), core_.Instructions());
    case fx2::reg::I2CTL: return i2c_.ReadI2ctl();
    default: break;
    }
    if (UsbInterrupts::Owns(address))
        return interrupts_.Read(address);
    if (ControlEndpoint::Owns(address))
        return endpoint0_.Read(address);
    if (const auto plain = plainRegisters_.find(address); plain != plainRegisters_.end())
        return plain->second;
    throw Unmodelled("read of an unmodelled address");
}

void Fx2Chip::WriteRegister(std::uint16_t address, std::uint8_t value)
{
    switch (address) {
    case fx2::reg::CPUCS: WriteCpucs(value, false); return;
    case fx2::reg::USBCS: WriteUsbcs(value); return;
    case fx2::reg::FNADDR:
    case fx2::reg::REVID:
    case fx2::reg::USBFRAMEH:
    case fx2::reg::USBFRAMEL:
    case fx2::reg::MICROFRAME: return; // read-only
    case fx2::reg::I2CS: i2c_.WriteI2cs(value, Now(), core_.Instructions()); return;
    case fx2::reg::I2DAT: i2c_.WriteI2dat(value, Now()); return;
    case fx2::reg::I2CTL: i2c_.WriteI2ctl(value); return;
    case fx2::reg::UART230:
        plainRegisters_[address] = value;
        core_.SetUart230(value & (fx2::reg::UART230_230UART0 | fx2::reg::UART230_230UART1));
        return;
    default: break;
    }
    if (UsbInterrupts::Owns(address)) {
        interrupts_.Write(address, value);
        return;
    }
    if (ControlEndpoint::Owns(address)) {
        endpoint0_.Write(address, value);
        return;
    }
    if (const auto plain = plainRegisters_.find(address); plain != plainRegisters_.end()) {
        plain->second = value;
        return;
    }
    throw Unmodelled("write to an unmodelled address");
}

std::uint8_t Fx2Chip::ReadSfr(std::uint8_t address)
{
    return Located(address, core_, []() -> std::uint8_t { throw Unmodelled("read of an unmodelled SFR"); });
}

void Fx2Chip::WriteSfr(std::uint8_t address, std::uint8_t)
{
    Located(address, core_, [] { throw Unmodelled("write to an unmodelled SFR"); });
}

int Fx2Chip::AutovectorByte(std::uint16_t vector)
{
    return interrupts_.AutovectorByte(vector);
}

} // namespace sim
