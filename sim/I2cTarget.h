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
    virtual bool start(std::uint8_t addressByte, SimTime now) = 0;
    // A byte from the master; true when the target acknowledges it.
    virtual bool write(std::uint8_t byte, SimTime now) = 0;
    // A byte sent by the target; `masterAcks` is false for the last byte of a read.
    virtual std::uint8_t read(bool masterAcks, SimTime now) = 0;
    virtual void stop(SimTime now) = 0;
};

} // namespace sim
