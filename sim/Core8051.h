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
    virtual std::uint8_t ReadXdata(std::uint16_t address) = 0;
    virtual void WriteXdata(std::uint16_t address, std::uint8_t value) = 0;
    virtual std::uint8_t ReadSfr(std::uint8_t address) = 0;
    virtual void WriteSfr(std::uint8_t address, std::uint8_t value) = 0;
    // Called when the core vectors to 0x0043 (INT2) or 0x0053 (INT4): the byte that replaces
    // the one at vector + 2 when autovectoring is on, or -1 when it is off.
    virtual int AutovectorByte(std::uint16_t vector) = 0;
};

// One instruction the core executed: where it started and its opcode.
struct ExecutedInstruction {
    std::uint16_t Address = 0;
    std::uint8_t Opcode = 0;
};

class Core8051 {
public:
    static constexpr std::size_t kTraceLength = 16;

    // `ram` is the unified code/data RAM at address 0 (16 KB on the FX2LP, 8 KB on the FX2);
    // code is fetched from it and MOVX inside it never reaches the bus.
    Core8051(std::span<std::uint8_t> ram, CoreBus& bus);

    // Power-on/reset state of registers and SFRs; PC = 0. RAM is left as it is.
    void Reset();
    // Executes one instruction, or enters one pending interrupt; returns machine cycles used.
    unsigned Step();
    // Runs until at least `cycles` machine cycles have passed, or until EndRun() is called from
    // inside the run; returns the cycles actually run. What the program does that is not
    // modelled throws Unmodelled with the last kTraceLength instructions appended.
    std::uint64_t Run(std::uint64_t cycles);
    // Lets `cycles` machine cycles pass without running an instruction: for a core that the
    // chip knows goes round a loop that cannot change until the bus does (Fx2Chip).
    void Idle(std::uint64_t cycles) { cycles_ += cycles; }
    // Makes the current Run() return after the instruction being executed.
    void EndRun() { runTarget_ = cycles_; }
    // The last instructions executed, oldest first (at most kTraceLength).
    std::vector<ExecutedInstruction> RecentInstructions() const;
    // The same as text, one "0xADDR  MNEMONIC" line each.
    std::string RecentInstructionsText() const;
    // Throws `refusal` again with the recent instructions appended.
    [[noreturn]] void RethrowWithTrace(const Unmodelled& refusal) const;

    std::uint16_t Pc() const;
    void SetPc(std::uint16_t pc);
    std::uint64_t Cycles() const;       // machine cycles since construction
    std::uint64_t Instructions() const; // instructions since construction

    std::uint8_t Iram(std::uint8_t address) const; // internal RAM, 256 bytes
    void SetIram(std::uint8_t address, std::uint8_t value);
    // SFRs kept by the core, without side effects; both throw std::invalid_argument for others.
    std::uint8_t Sfr(std::uint8_t address) const;
    void SetSfr(std::uint8_t address, std::uint8_t value); // used by peripherals to raise flags (EXIF)
    // True when the core keeps this SFR itself; all others go to CoreBus.
    static bool OwnsSfr(std::uint8_t address);

    // What the core's next instructions depend on besides XDATA and the bus: its registers,
    // internal RAM, PC and what is pending. Two equal states with no XDATA write between them
    // and the same answers from the bus mean a loop that can only wait for the bus to change.
    struct State {
        std::array<std::uint8_t, 256> Iram;
        std::array<std::uint8_t, 128> Sfr;
        std::uint16_t Pc;
        std::uint8_t ActiveLevels;
        bool InterruptBlocked;
        bool AutovectorPending;
        bool operator==(const State&) const = default;
    };
    State CurrentState() const;
    // MOVX writes since construction, to RAM or to the bus.
    std::uint64_t XdataWrites() const { return xdataWrites_; }
    // True while a serial port is sending a character (its end is a time the core keeps).
    bool SerialBusy() const { return serialDueAt_ != kIdle; }

    // What the chip around the core tells the serial ports: the CPU clock (CLKOUT) and the
    // UART230 bits that switch a port to the internal 230 kbaud clock.
    void SetClockMHz(unsigned clockMHz) { clockMHz_ = clockMHz; }
    void SetUart230(std::uint8_t bits) { uart230_ = bits; }
    // The characters serial port 0 or 1 has finished sending since reset.
    const std::vector<std::uint8_t>& SerialOutput(unsigned port) const { return serial_[port].Sent; }

private:
    static constexpr std::uint8_t kLowLevelActive = 0x01;
    static constexpr std::uint8_t kHighLevelActive = 0x02;

    unsigned Execute();
    unsigned ExecuteAutovectored();
    void Account(unsigned cycles);

    std::uint8_t& SfrAt(std::uint8_t address);
    std::uint8_t SfrAt(std::uint8_t address) const;
    std::uint8_t PswWithParity() const;
    std::uint8_t Fetch();
    [[noreturn]] void ThrowCodeOutsideRam(std::uint16_t address) const;
    [[noreturn]] void ThrowUndefinedOpcode(std::uint8_t opcode) const;
    std::uint8_t ReadCode(std::uint16_t address) const;
    std::uint8_t& Reg(unsigned n);
    std::uint8_t& Indirect(unsigned n);
    std::uint8_t& Acc();
    std::uint8_t ReadDirect(std::uint8_t address);
    void WriteDirect(std::uint8_t address, std::uint8_t value);
    std::uint8_t ReadSfr(std::uint8_t address);
    void WriteSfr(std::uint8_t address, std::uint8_t value);
    void StoreSfr(std::uint8_t address, std::uint8_t value);
    bool ReadBit(std::uint8_t bit);
    void WriteBit(std::uint8_t bit, bool value);
    bool Carry() const;
    void SetCarry(bool value);
    void SetArithmeticFlags(bool cy, bool ac, bool ov);

    void Add(std::uint8_t operand, bool carryIn);
    void SubtractWithBorrow(std::uint8_t operand);
    void DecimalAdjust();
    void Multiply();
    void Divide();
    void CompareAndJump(std::uint8_t left, std::uint8_t right, std::uint8_t rel);
    void JumpIf(bool condition, std::uint8_t rel);
    void Push(std::uint8_t value);
    std::uint8_t Pop();
    void Call(std::uint16_t target);
    void ReturnFromCall();

    std::uint16_t Dptr() const;
    void SetDptr(std::uint16_t value);
    unsigned MovxStretch() const;
    std::uint8_t ReadXdata(std::uint16_t address);
    void WriteXdata(std::uint16_t address, std::uint8_t value);
    bool IsAutodata(std::uint16_t address) const;
    std::uint16_t AutopointerTarget(std::uint16_t address);

    void StartTransmission(unsigned port, std::uint8_t character);
    std::uint64_t CharacterCycles(unsigned port) const;
    std::uint64_t TimerBaudBitCycles(unsigned port) const;
    void FinishTransmissions();

    unsigned EnterPendingInterrupt();
    void ReturnFromInterrupt();

    void AdvanceTimers(unsigned cycles);
    void AdvanceTimer0And1(unsigned cycles);
    bool CountTimer(unsigned mode, std::uint8_t low, std::uint8_t high, unsigned ticks);
    void AdvanceTimer2(unsigned cycles);
    unsigned TimerTicks(std::uint8_t fastClockBit, unsigned cycles) const;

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
        std::uint64_t DoneAt = kIdle; // cycle count at which the character in flight is out
        std::uint8_t Character = 0;
        std::vector<std::uint8_t> Sent;
    };
    std::array<SerialPort, 2> serial_{};
    std::uint64_t serialDueAt_ = kIdle; // the earliest doneAt
    unsigned clockMHz_ = 12;
    std::uint8_t uart230_ = 0;
};

} // namespace sim
