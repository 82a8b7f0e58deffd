// SPDX-License-Identifier: MIT
#include "I2cMaster.h"

#include "Core8051.h"
#include "Fx2Registers.h"

#include <string>

namespace sim {

namespace {

constexpr SimDuration kBitTime100kHz = std::chrono::microseconds(10);
constexpr SimDuration kBitTime400kHz = kBitTime100kHz / 4;
constexpr unsigned kBitsPerByte = 9; // 8 data bits and the acknowledge

} // namespace

void I2cMaster::ThrowUnmodelled(const char* what)
{
    throw Unmodelled(std::string("I2C master: ") + what);
}

SimDuration I2cMaster::BitTime() const
{
    return (control_ & fx2::reg::I2CTL_400KHZ) ? kBitTime400kHz : kBitTime100kHz;
}

void I2cMaster::WriteI2ctl(std::uint8_t value)
{
    // When the stop interrupt fires is UNCONFIRMED, so a firmware relying on it is not served.
    if (value & fx2::reg::I2CTL_STOPIE)
        ThrowUnmodelled("STOPIE (stop interrupt)");
    control_ = value;
}

std::uint8_t I2cMaster::ReadI2cs(SimTime now)
{
    Update(now);
    std::uint8_t value = idBits_;
    if (startPending_)
        value |= fx2::reg::I2CS_START;
    if (stopRequested_)
        value |= fx2::reg::I2CS_STOP;
    if (lastRead_)
        value |= fx2::reg::I2CS_LASTRD;
    if (busError_)
        value |= fx2::reg::I2CS_BERR;
    if (acked_)
        value |= fx2::reg::I2CS_ACK;
    if (done_)
        value |= fx2::reg::I2CS_DONE;
    return value;
}

void I2cMaster::WriteI2cs(std::uint8_t value, SimTime now, std::uint64_t instruction)
{
    Update(now);
    startPending_ = (value & fx2::reg::I2CS_START) != 0;
    // LASTRD holds what was written last. Whether and when the chip clears it by itself is
    // UNCONFIRMED, so it is kept: a firmware that writes back the LASTRD it read would carry it
    // into the next read, whose first byte then goes unacknowledged.
    lastRead_ = (value & fx2::reg::I2CS_LASTRD) != 0;
    if ((value & fx2::reg::I2CS_STOP) && busError_)
        wedged_ = true;
    // A STOP asked for during a byte goes on the bus once the byte is over.
    if ((value & fx2::reg::I2CS_STOP) && !stopRequested_) {
        stopRequested_ = true;
        stopWrittenBy_ = instruction;
        if (action_ == BusAction::None)
            BeginStop(now);
    }
}

void I2cMaster::WriteI2dat(std::uint8_t value, SimTime now)
{
    Update(now);
    if (action_ != BusAction::None)
        ThrowUnmodelled("I2DAT written while a byte is on the bus");
    const SimTime end = now + BitTime() * kBitsPerByte;
    // DONE and BERR last until the next byte begins (what clears them is UNCONFIRMED).
    done_ = false;
    busError_ = false;
    data_ = value;
    byteIsRead_ = false;
    if (startPending_) {
        startPending_ = false;
        const bool failing = busHeld_ || wedged_ || failingStarts_ > 0;
        if (failingStarts_ > 0)
            --failingStarts_;
        if (failing) {
            busError_ = true;
            acked_ = false;
            inTransfer_ = false;
            receiving_ = false;
        } else {
            acked_ = target_ != nullptr && target_->Start(value, end);
            inTransfer_ = true;
            receiving_ = (value & 1) != 0;
        }
    } else if (inTransfer_ && !receiving_) {
        acked_ = target_ != nullptr && target_->Write(value, end);
    } else {
        ThrowUnmodelled("I2DAT written with no write transfer under way");
    }
    action_ = BusAction::Byte;
    actionEnd_ = end;
}

std::uint8_t I2cMaster::ReadI2dat(SimTime now, std::uint64_t instruction)
{
    Update(now);
    const std::uint8_t value = data_;
    if (action_ == BusAction::Byte || !receiving_)
        return value;
    // Each read hands over the last byte and clocks the next one (the byte after the one under
    // LASTRD included), except the read in the instruction right after the one that set STOP.
    if (stopRequested_ || !inTransfer_) {
        if (stopRequested_ && instruction == stopWrittenBy_ + 1)
            return value;
        if (action_ == BusAction::Stop)
            strayBytePending_ = true;
        else
            BeginStrayByte(now);
    } else {
        BeginByteRead(now);
    }
    return value;
}

void I2cMaster::BeginByteRead(SimTime now)
{
    const SimTime end = now + BitTime() * kBitsPerByte;
    received_ = target_ != nullptr ? target_->Read(!lastRead_, end) : 0xFF;
    done_ = false;
    byteIsRead_ = true;
    action_ = BusAction::Byte;
    actionEnd_ = end;
}

// Nine SCL pulses with no START before them: no target answers, so the byte reads as ones.
void I2cMaster::BeginStrayByte(SimTime now)
{
    ++strayBytes_;
    received_ = 0xFF;
    done_ = false;
    byteIsRead_ = true;
    action_ = BusAction::Byte;
    actionEnd_ = now + BitTime() * kBitsPerByte;
}

void I2cMaster::BeginStop(SimTime now)
{
    // A STOP is SDA rising while SCL is high, which a line held low never shows. How the chip
    // reports that is UNCONFIRMED; STOP staying set is the reading that firmware must survive.
    if (busHeld_ || wedged_)
        return;
    action_ = BusAction::Stop;
    actionEnd_ = now + BitTime();
}

std::optional<SimTime> I2cMaster::NextEvent() const
{
    if (action_ == BusAction::None)
        return std::nullopt;
    return actionEnd_;
}

void I2cMaster::Update(SimTime now)
{
    if (stopRequested_ && action_ == BusAction::None)
        BeginStop(now); // held back while the bus was held
    while (action_ != BusAction::None && actionEnd_ <= now) {
        const SimTime end = actionEnd_;
        if (action_ == BusAction::Byte) {
            action_ = BusAction::None;
            if (byteIsRead_)
                data_ = received_;
            done_ = true;
            raiseInterrupt_();
            if (stopRequested_)
                BeginStop(end);
        } else {
            action_ = BusAction::None;
            stopRequested_ = false;
            inTransfer_ = false;
            if (failNextStop_) {
                failNextStop_ = false;
                busError_ = true;
            }
            if (target_ != nullptr)
                target_->Stop(end);
            if (strayBytePending_) {
                strayBytePending_ = false;
                BeginStrayByte(end);
            }
        }
    }
}

} // namespace sim
