// SPDX-License-Identifier: MIT
// A device on the board's I2C bus, seen one bus event at a time. Every call carries the
// simulated time at which the event ends on the bus.
#pragma once

#include "SimTime.h"

#include <cstdint>

namespace sim {

class I2cTarget {
public:
    virtual ~I2cTarget() = default;
    // A START (or repeated START) and the address byte; true when the target acknowledges.
    virtual bool Start(std::uint8_t addressByte, SimTime now) = 0;
    // A byte from the master; true when the target acknowledges it.
    virtual bool Write(std::uint8_t byte, SimTime now) = 0;
    // A byte sent by the target; `masterAcks` is false for the last byte of a read.
    virtual std::uint8_t Read(bool masterAcks, SimTime now) = 0;
    virtual void Stop(SimTime now) = 0;
};

} // namespace sim
