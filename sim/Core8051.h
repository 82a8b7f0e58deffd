// SPDX-License-Identifier: MIT
// The FX2's 8051 core: the MCS-51 instruction set with the FX2 cycle table (4 clocks a cycle),
// the core SFRs, interrupts with two priority levels, timers 0/1/2, and the FX2 additions
// that live next to the core (dual DPTR, MPAGE, autopointers, EXIF/EIE/EIP/EICON, autovectors).
// Everything else (USB, I2C, CPUCS, the XDATA register file) belongs to the chip model, which
// the core reaches only through CoreBus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// Thrown when the program touches something the simulator does not model
// (an undefined opcode, an unmodelled register, code fetched outside RAM).
class Unmodelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What lies outside the core. The core calls it only for XDATA addresses outside its RAM
// window and for SFRs it does not keep itself.
class CoreBus {
public:
    virtual ~CoreBus() = default;
    virtual std::uint8_t readXdata(std::uint16_t address) = 0;
    virtual void writeXdata(std::uint16_t address, std::uint8_t value) = 0;
    virtual std::uint8_t readSfr(std::uint8_t address) = 0;
    virtual void writeSfr(std::uint8_t address, std::uint8_t value) = 0;
    // Called when the core vectors to 0x0043 (INT2) or 0x0053 (INT4): the byte that replaces
    // the one at vector + 2 when autovectoring is on, or -1 when it is off.
    virtual int autovectorByte(std::uint16_t vector) = 0;
};

// One instruction the core executed: where it started and its opcode.
struct ExecutedInstruction {
    std::uint16_t address = 0;
    std::uint8_t opcode = 0;
};

class Core8051 {
public:
    static constexpr std::size_t kTraceLength = 16;

    // `ram` is the unified code/data RAM at address 0 (16 KB on the FX2LP, 8 KB on the FX2);
    // code is fetched from it and MOVX inside it never reaches the bus.
    Core8051(std::span<std::uint8_t> ram, CoreBus& bus);

    // Power-on/reset state of registers and SFRs; PC = 0. RAM is left as it is.
    void reset();
    // Executes one instruction, or enters one pending interrupt; returns machine cycles used.
    unsigned step();
    // Runs until at least `cycles` machine cycles have passed, or until endRun() is called from
    // inside the run; returns the cycles actually run. What the program does that is not
    // modelled throws Unmodelled with the last kTraceLength instructions appended.
    std::uint64_t run(std::uint64_t cycles);
    // Lets `cycles` machine cycles pass without running an instruction: for a core that the
    // chip knows goes round a loop that cannot change until the bus does (Fx2Chip).
    void idle(std::uint64_t cycles) { cycles_ += cycles; }
    // Makes the current run() return after the instruction being executed.
    void endRun() { runTarget_ = cycles_; }
    // The last instructions executed, oldest first (at most kTraceLength).
    std::vector<ExecutedInstruction> recentInstructions() const;
    // The same as text, one "0xADDR  MNEMONIC" line each.
    std::string recentInstructionsText() const;
    // Throws `refusal` again with the recent instructions appended.
    [[noreturn]] void rethrowWithTrace(const Unmodelled& refusal) const;

    std::uint16_t pc() const;
    void setPc(std::uint16_t pc);
    std::uint64_t cycles() const;       // machine cycles since construction
    std::uint64_t instructions() const; // instructions since construction

    std::uint8_t iram(std::uint8_t address) const; // internal RAM, 256 bytes
    void setIram(std::uint8_t address, std::uint8_t value);
    // SFRs kept by the core, without side effects; both throw std::invalid_argument for others.
    std::uint8_t sfr(std::uint8_t address) const;
    void setSfr(std::uint8_t address, std::uint8_t value); // used by peripherals to raise flags (EXIF)
    // True when the core keeps this SFR itself; all others go to CoreBus.
    static bool ownsSfr(std::uint8_t address);

    // What the core's next instructions depend on besides XDATA and the bus: its registers,
    // internal RAM, PC and what is pending. Two equal states with no XDATA write between them
    // and the same answers from the bus mean a loop that can only wait for the bus to change.
    struct State {
        std::array<std::uint8_t, 256> iram;
        std::array<std::uint8_t, 128> sfr;
        std::uint16_t pc;
        std::uint8_t activeLevels;
        bool interruptBlocked;
        bool autovectorPending;
        bool operator==(const State&) const = default;
    };
    State state() const;
    // MOVX writes since construction, to RAM or to the bus.
    std::uint64_t xdataWrites() const { return xdataWrites_; }
    // True while a serial port is sending a character (its end is a time the core keeps).
    bool serialBusy() const { return serialDueAt_ != kIdle; }

    // What the chip around the core tells the serial ports: the CPU clock (CLKOUT) and the
    // UART230 bits that switch a port to the internal 230 kbaud clock.
    void setClockMHz(unsigned clockMHz) { clockMHz_ = clockMHz; }
    void setUart230(std::uint8_t bits) { uart230_ = bits; }
    // The characters serial port 0 or 1 has finished sending since reset.
    const std::vector<std::uint8_t>& serialOutput(unsigned port) const { return serial_[port].sent; }

private:
    static constexpr std::uint8_t kLowLevelActive = 0x01;
    static constexpr std::uint8_t kHighLevelActive = 0x02;

    unsigned execute();
    unsigned executeAutovectored();
    void account(unsigned cycles);

    std::uint8_t& sfrAt(std::uint8_t address);
    std::uint8_t sfrAt(std::uint8_t address) const;
    std::uint8_t pswWithParity() const;
    std::uint8_t fetch();
    [[noreturn]] void throwCodeOutsideRam(std::uint16_t address) const;
    [[noreturn]] void throwUndefinedOpcode(std::uint8_t opcode) const;
    std::uint8_t readCode(std::uint16_t address) const;
    std::uint8_t& reg(unsigned n);
    std::uint8_t& indirect(unsigned n);
    std::uint8_t& acc();
    std::uint8_t readDirect(std::uint8_t address);
    void writeDirect(std::uint8_t address, std::uint8_t value);
    std::uint8_t readSfr(std::uint8_t address);
    void writeSfr(std::uint8_t address, std::uint8_t value);
    void storeSfr(std::uint8_t address, std::uint8_t value);
    bool readBit(std::uint8_t bit);
    void writeBit(std::uint8_t bit, bool value);
    bool carry() const;
    void setCarry(bool value);
    void setArithmeticFlags(bool cy, bool ac, bool ov);

    void add(std::uint8_t operand, bool carryIn);
    void subtractWithBorrow(std::uint8_t operand);
    void decimalAdjust();
    void multiply();
    void divide();
    void compareAndJump(std::uint8_t left, std::uint8_t right, std::uint8_t rel);
    void jumpIf(bool condition, std::uint8_t rel);
    void push(std::uint8_t value);
    std::uint8_t pop();
    void call(std::uint16_t target);
    void returnFromCall();

    std::uint16_t dptr() const;
    void setDptr(std::uint16_t value);
    unsigned movxStretch() const;
    std::uint8_t readXdata(std::uint16_t address);
    void writeXdata(std::uint16_t address, std::uint8_t value);
    bool isAutodata(std::uint16_t address) const;
    std::uint16_t autopointerTarget(std::uint16_t address);

    void startTransmission(unsigned port, std::uint8_t character);
    std::uint64_t characterCycles(unsigned port) const;
    std::uint64_t timerBaudBitCycles(unsigned port) const;
    void finishTransmissions();

    unsigned enterPendingInterrupt();
    void returnFromInterrupt();

    void advanceTimers(unsigned cycles);
    void advanceTimer0And1(unsigned cycles);
    bool countTimer(unsigned mode, std::uint8_t low, std::uint8_t high, unsigned ticks);
    void advanceTimer2(unsigned cycles);
    unsigned timerTicks(std::uint8_t fastClockBit, unsigned cycles) const;

    std::uint8_t* ram_;
    std::size_t ramSize_;
    CoreBus& bus_;
    std::array<std::uint8_t, 256> iram_{};
    std::array<std::uint8_t, 128> sfr_{}; // indexed by address - 0x80
    std::uint16_t pc_ = 0;
    std::uint16_t opcodePc_ = 0; // where the instruction being executed starts
    std::uint64_t cycles_ = 0;
    std::uint64_t instructions_ = 0;
    std::uint64_t xdataWrites_ = 0;
    std::uint8_t activeLevels_ = 0;
    // Set by RETI and by writes to IE/IP/EIE/EIP: the next instruction runs before any interrupt.
    bool interruptBlocked_ = false;
    // The autovector byte that replaces the byte at autovectorAddress_ for the next fetch.
    bool autovectorPending_ = false;
    std::uint16_t autovectorAddress_ = 0;
    std::uint8_t autovectorValue_ = 0;

    std::uint64_t runTarget_ = 0;
    std::array<ExecutedInstruction, kTraceLength> trace_{};
    std::uint64_t traced_ = 0;

    static constexpr std::uint64_t kIdle = std::numeric_limits<std::uint64_t>::max();
    struct SerialPort {
        std::uint64_t doneAt = kIdle; // cycle count at which the character in flight is out
        std::uint8_t character = 0;
        std::vector<std::uint8_t> sent;
    };
    std::array<SerialPort, 2> serial_{};
    std::uint64_t serialDueAt_ = kIdle; // the earliest doneAt
    unsigned clockMHz_ = 12;
    std::uint8_t uart230_ = 0;
};

} // namespace sim
