// SPDX-License-Identifier: MIT
// The FX2 around its 8051 core: the unified RAM, the scratch RAM, the XDATA register file,
// CPUCS (core held in reset, clock speed), USBCS with the connection to the host (bus reset,
// high-speed grant, disconnect), the USB interrupts, endpoint 0 and the I2C master. One
// object lives for one power-up. Anything the firmware touches that is not modelled throws
// sim::Unmodelled naming the address and the core's PC (and, from the core, the last
// instructions it ran); the board then stops the core (stopCore()). What the host asks of the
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
    Fx2Variant variant = Fx2Variant::Fx2Lp;
    // What USBCS bit 6 reads on this board. The manual shows it as reserved, reading 0, which
    // is the default; boards have been seen to differ.
    bool usbcsBit6 = false;
    // Whether the SETUP of SET_ADDRESS, which the USB core serves, raises SUDAV as 0xA0's does.
    // The predecessor chip's manual says it does not; the FX2's is silent (fx2-notes §1), so
    // firmware must get along with both.
    bool setAddressRaisesSudav = false;
    // Whether the host port answers the chip's chirp in the bus reset. A full-speed hub or host
    // port does not: no high-speed grant, USBCS.HSM stays 0 and the link runs at full speed.
    bool highSpeedPort = true;
};

class Fx2Chip final : public CoreBus {
public:
    // Power-up state: core held in reset, RAM and scratch RAM holding `ramContents` and
    // `scratchContents` (each cut or zero-padded to size), connected to the host at
    // `powerUpTime`.
    Fx2Chip(const ChipSettings& settings, std::vector<std::uint8_t> ramContents,
            std::vector<std::uint8_t> scratchContents, SimTime powerUpTime);

    static std::size_t ramSize(Fx2Variant variant);

    SimTime now() const;
    // Runs the core (unless held), the I2C bus and the connection up to `until`, or until the
    // connection waits for the host to enumerate the board.
    void runUntil(SimTime until);
    bool coreHeld() const { return (cpucs_ & fx2::reg::CPUCS_8051RES) != 0; }
    unsigned cpuClockMHz() const;

    // Request 0xA0 as the USB core serves it: RAM and scratch are read and written; registers
    // are read without side effects; of the registers only CPUCS can be written (EZ-USB TRM
    // 5-6); writes elsewhere are dropped, since the request reaches on-chip memory only. The
    // manual gives the request no reach beyond RAM, scratch RAM and the registers; what silicon
    // answers there is UNCONFIRMED (fx2-notes §5), and the simulator's choice is: such a read
    // returns 0x00, and it and every dropped write are counted in hostOutOfReach().
    std::uint8_t hostRead(std::uint16_t address);
    void hostWrite(std::uint16_t address, std::uint8_t value);
    struct OutOfReach {
        unsigned reads = 0;
        unsigned writes = 0;
        std::uint16_t lastAddress = 0;
    };
    const OutOfReach& hostOutOfReach() const { return outOfReach_; }
    // Writes of the reserved CLKSPD value 11 to CPUCS, by host or firmware. The manual defines
    // no clock for it, so the clock stays as it was; the write's other bits take effect.
    unsigned reservedClockWrites() const { return reservedClockWrites_; }

    // The core stops for good (until power-up): time passes, no instruction runs. The board
    // does this when the firmware met something the simulator refuses.
    void stopCore() { coreStopped_ = true; }
    bool coreStopped() const { return coreStopped_; }

    bool renumerated() const { return (usbcs_ & fx2::reg::USBCS_RENUM) != 0; }
    // A SETUP packet reached the chip: endpoint 0 latches it and EXIF.USBINT is set, also
    // while the core is held (fx2-notes §1), so it is still pending when the core starts.
    void receiveSetup(const SetupPacket& setup);
    void setFunctionAddress(std::uint8_t address) { functionAddress_ = address; }
    UsbLink& link() { return link_; }

    Core8051& core() { return core_; }
    std::span<std::uint8_t> ram() { return ram_; }
    ControlEndpoint& endpoint0() { return endpoint0_; }
    I2cMaster& i2c() { return i2c_; }
    UsbInterrupts& interrupts() { return interrupts_; }

    std::uint8_t readXdata(std::uint16_t address) override;
    void writeXdata(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t readSfr(std::uint8_t address) override;
    void writeSfr(std::uint8_t address, std::uint8_t value) override;
    int autovectorByte(std::uint16_t vector) override;

private:
    bool hostWriteAt(std::uint16_t address, std::uint8_t value);
    void recordOutOfReach(unsigned& count, std::uint16_t address);
    std::uint8_t readXdataAt(std::uint16_t address);
    void writeXdataAt(std::uint16_t address, std::uint8_t value);
    std::uint8_t readRegister(std::uint16_t address);
    void writeRegister(std::uint16_t address, std::uint8_t value);
    void writeCpucs(std::uint8_t value, bool fromHost);
    void writeUsbcs(std::uint8_t value);
    void busReset();
    std::uint8_t tableByte(std::uint16_t address);
    void setExifBits(std::uint8_t bits);
    void rebaseClock();
    void processBusEvents();
    bool waitsForTheBus(SimTime stop);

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

    // now() = clockBase_ + (core cycles - cycleBase_) * tick of one machine cycle
    SimTime clockBase_;
    std::uint64_t cycleBase_ = 0;
    SimDuration cycleTime_;
};

} // namespace sim
