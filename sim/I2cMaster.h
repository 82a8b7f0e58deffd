// SPDX-License-Identifier: MIT
// The FX2's I2C master, driven through I2CS, I2DAT and I2CTL as fx2-notes §3 describes: a
// byte moves when I2DAT is written (or, when receiving, read), takes 9 bit times on the bus
// and raises DONE when it is over.
//
// The manual's read sequence ends with STOP and then the final byte read from I2DAT "immediately
// (the next instruction)": only that read hands the byte over without clocking nine more SCL
// pulses. Every register access therefore names the instruction that made it, and a read of
// I2DAT one instruction later than that starts a further byte once the STOP is out, with no
// START before it (StrayBytes() counts them).
#pragma once

#include "I2cTarget.h"
#include "SimTime.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace sim {

class I2cMaster {
public:
    // `raiseInterrupt` is called each time DONE rises (EXIF.I2CINT; that DONE raises it is
    // UNCONFIRMED, though probable).
    explicit I2cMaster(std::function<void()> raiseInterrupt) : raiseInterrupt_(std::move(raiseInterrupt)) {}

    void Attach(I2cTarget* target) { target_ = target; }
    // ID1:ID0 as left by the boot ROM.
    void SetBootIdBits(std::uint8_t idBits) { idBits_ = idBits; }
    // Bus contention (a target holding SDA low): every START ends with BERR, and a STOP stays
    // pending (I2CS.STOP reads 1) until the bus is let go.
    void SetBusHeld(bool held) { busHeld_ = held; }
    // Faults for tests: the next `count` STARTs end with BERR, as a glitch on the bus would;
    // the next STOP raises BERR as it goes out, as a bus error at the end of a read would.
    void FailNextStarts(unsigned count) { failingStarts_ = count; }
    void FailNextStop() { failNextStop_ = true; }
    // A STOP asked for while BERR is set is never sent: STOP reads 1 from then on and every
    // START ends with BERR, until power-up. A controller that has met a bus error is not to be
    // given a STOP; it takes a new START (fx2-notes §3).
    bool Wedged() const { return wedged_; }

    // `instruction` counts the core's instructions: consecutive instructions differ by one.
    std::uint8_t ReadI2cs(SimTime now);
    void WriteI2cs(std::uint8_t value, SimTime now, std::uint64_t instruction);
    std::uint8_t ReadI2dat(SimTime now, std::uint64_t instruction);
    // I2DAT without starting a bus read, as the host sees it through request 0xA0.
    std::uint8_t PeekI2dat() const { return data_; }
    void WriteI2dat(std::uint8_t value, SimTime now);
    std::uint8_t ReadI2ctl() const { return control_; }
    void WriteI2ctl(std::uint8_t value);

    // Bytes clocked on the bus outside any transfer, by a late read of the final byte.
    unsigned StrayBytes() const { return strayBytes_; }

    // When the byte or STOP on the bus ends, if one is under way.
    std::optional<SimTime> NextEvent() const;
    // Finishes what has ended on the bus by `now`.
    void Update(SimTime now);

private:
    enum class BusAction { None, Byte, Stop };

    SimDuration BitTime() const;
    void BeginByteRead(SimTime now);
    void BeginStrayByte(SimTime now);
    void BeginStop(SimTime now);
    [[noreturn]] static void ThrowUnmodelled(const char* what);

    std::function<void()> raiseInterrupt_;
    I2cTarget* target_ = nullptr;
    std::uint8_t idBits_ = 0;
    std::uint8_t control_ = 0;
    bool busHeld_ = false;
    unsigned failingStarts_ = 0;
    bool failNextStop_ = false;
    bool wedged_ = false;

    bool startPending_ = false;
    bool stopRequested_ = false;
    bool lastRead_ = false;
    bool busError_ = false;
    bool acked_ = false;
    bool done_ = false;
    std::uint8_t data_ = 0;

    bool inTransfer_ = false; // between START and STOP
    bool receiving_ = false;  // the address byte had R/W = 1
    bool byteIsRead_ = false;
    std::uint64_t stopWrittenBy_ = 0; // the instruction that set STOP
    bool strayBytePending_ = false;   // clocked as soon as the STOP is out
    unsigned strayBytes_ = 0;

    BusAction action_ = BusAction::None;
    SimTime actionEnd_{};
    std::uint8_t received_ = 0;
};

} // namespace sim
