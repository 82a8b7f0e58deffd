// SPDX-License-Identifier: MIT
// The FX2 around its 8051 core: the unified RAM, the scratch RAM, the XDATA register file,
// CPUCS (core held in reset, clock speed), USBCS with the connection to the host (bus reset,
// high-speed grant, disconnect), the USB interrupts, endpoint 0 and the I2C master. One
// object lives for one power-up. Anything the firmware touches that is not modelled throws
// sim::Unmodelled naming the address and the core's PC (and, from the core, the last
// instructions it ran); the board then stops the core (StopCore()). What the host asks of the
// chip never throws: a request outside what the manual gives it is answered and recorded.
#pragma once

#include "ControlEndpoint.h"
#include "Core8051.h"
#include "Fx2Registers.h"
#include "I2cMaster.h"
#include "SimTime.h"
#include "UsbInterrupts.h"
#include "UsbLink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

enum class Fx2Variant {
    Fx2Lp, // 16 KB of code/data RAM
    Fx2,   // 8 KB
};

// What differs from board to board. Everything else the chip model does follows the manual
// (the reset values of the register summary, 100 kHz I2C, the USB core's requests), except
// where the manual leaves a value open: there the simulator's choice is named where it is made
// (REVID, the power-up RAM pattern, EP0BCH:L before firmware writes them).
struct ChipSettings {
    // Which part is fitted: the manual covers both. Defaults to the larger one.
    Fx2Variant Variant = Fx2Variant::Fx2Lp;
    // What USBCS bit 6 reads on this board. The manual shows it as reserved, reading 0, which
    // is the default; boards have been seen to differ.
    bool UsbcsBit6 = false;
    // Whether the SETUP of SET_ADDRESS, which the USB core serves, raises SUDAV as 0xA0's does.
    // The predecessor chip's manual says it does not; the FX2's is silent (fx2-notes §1), so
    // firmware must get along with both.
    bool SetAddressRaisesSudav = false;
    // Whether the host port answers the chip's chirp in the bus reset. A full-speed hub or host
    // port does not: no high-speed grant, USBCS.HSM stays 0 and the link runs at full speed.
    bool HighSpeedPort = true;
};

class Fx2Chip final : public CoreBus {
public:
    // Power-up state: core held in reset, RAM and scratch RAM holding `ramContents` and
    // `scratchContents` (each cut or zero-padded to size), connected to the host at
    // `powerUpTime`.
    Fx2Chip(const ChipSettings& settings, std::vector<std::uint8_t> ramContents,
            std::vector<std::uint8_t> scratchContents, SimTime powerUpTime);

    static std::size_t RamSize(Fx2Variant variant);

    SimTime Now() const;
    // Runs the core (unless held), the I2C bus and the connection up to `until`, or until the
    // connection waits for the host to enumerate the board.
    void RunUntil(SimTime until);
    bool CoreHeld() const { return (cpucs_ & fx2::reg::CPUCS_8051RES) != 0; }
    unsigned CpuClockMHz() const;

    // Request 0xA0 as the USB core serves it: RAM and scratch are read and written; registers
    // are read without side effects; of the registers only CPUCS can be written (EZ-USB TRM
    // 5-6); writes elsewhere are dropped, since the request reaches on-chip memory only. The
    // manual gives the request no reach beyond RAM, scratch RAM and the registers; what silicon
    // answers there is UNCONFIRMED (fx2-notes §5), and the simulator's choice is: such a read
    // returns 0x00, and it and every dropped write are counted in HostOutOfReach().
    std::uint8_t HostRead(std::uint16_t address);
    void HostWrite(std::uint16_t address, std::uint8_t value);
    struct OutOfReach {
        unsigned Reads = 0;
        unsigned Writes = 0;
        std::uint16_t LastAddress = 0;
    };
    const OutOfReach& HostOutOfReach() const { return outOfReach_; }
    // Writes of the reserved CLKSPD value 11 to CPUCS, by host or firmware. The manual defines
    // no clock for it, so the clock stays as it was; the write's other bits take effect.
    unsigned ReservedClockWrites() const { return reservedClockWrites_; }

    // The core stops for good (until power-up): time passes, no instruction runs. The board
    // does this when the firmware met something the simulator refuses.
    void StopCore() { coreStopped_ = true; }
    bool CoreStopped() const { return coreStopped_; }

    bool Renumerated() const { return (usbcs_ & fx2::reg::USBCS_RENUM) != 0; }
    // A SETUP packet reached the chip: endpoint 0 latches it and EXIF.USBINT is set, also
    // while the core is held (fx2-notes §1), so it is still pending when the core starts.
    void ReceiveSetup(const SetupPacket& setup);
    void SetFunctionAddress(std::uint8_t address) { functionAddress_ = address; }
    UsbLink& Link() { return link_; }

    Core8051& Core() { return core_; }
    std::span<std::uint8_t> Ram() { return ram_; }
    ControlEndpoint& Endpoint0() { return endpoint0_; }
    I2cMaster& I2c() { return i2c_; }
    UsbInterrupts& Interrupts() { return interrupts_; }

    std::uint8_t ReadXdata(std::uint16_t address) override;
    void WriteXdata(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t ReadSfr(std::uint8_t address) override;
    void WriteSfr(std::uint8_t address, std::uint8_t value) override;
    int AutovectorByte(std::uint16_t vector) override;

private:
    bool HostWriteAt(std::uint16_t address, std::uint8_t value);
    void RecordOutOfReach(unsigned& count, std::uint16_t address);
    std::uint8_t ReadXdataAt(std::uint16_t address);
    void WriteXdataAt(std::uint16_t address, std::uint8_t value);
    std::uint8_t ReadRegister(std::uint16_t address);
    void WriteRegister(std::uint16_t address, std::uint8_t value);
    void WriteCpucs(std::uint8_t value, bool fromHost);
    void WriteUsbcs(std::uint8_t value);
    void BusReset();
    std::uint8_t TableByte(std::uint16_t address);
    void SetExifBits(std::uint8_t bits);
    void RebaseClock();
    void ProcessBusEvents();
    bool WaitsForTheBus(SimTime stop);

    ChipSettings settings_;
    std::vector<std::uint8_t> ram_;
    std::vector<std::uint8_t> scratch_;
    std::map<std::uint16_t, std::uint8_t> plainRegisters_;
    UsbInterrupts interrupts_;
    ControlEndpoint endpoint0_;
    I2cMaster i2c_;
    UsbLink link_;
    Core8051 core_;

    std::uint8_t cpucs_ = fx2::reg::CPUCS_CLKOE | fx2::reg::CPUCS_8051RES;
    std::uint8_t usbcs_ = 0;
    std::uint8_t functionAddress_ = 0;
    bool usbIntWhileHeld_ = false;
    bool coreStopped_ = false;
    OutOfReach outOfReach_;
    unsigned reservedClockWrites_ = 0;
    std::uint64_t timedReads_ = 0; // reads of registers that change with time alone

    // Now() = clockBase_ + (core cycles - cycleBase_) * tick of one machine cycle
    SimTime clockBase_;
    std::uint64_t cycleBase_ = 0;
    SimDuration cycleTime_;
};

} // namespace sim
