// SPDX-License-Identifier: MIT
// The FX2's I2C master at 100 kHz: one bit lasts 10 us, one byte with its acknowledge 90 us.
#ifndef I2C_H
#define I2C_H

#include <stdbool.h>
#include <stdint.h>

// Selects 100 kHz, the speed every 24xx part supports and the one the timing bounds assume.
void i2c_init(void);

// Sends a START (or a repeated START) and the address byte (7-bit address << 1 | R/W).
// Returns true when a slave acknowledged it; on false the bus still needs i2c_stop().
bool i2c_start(uint8_t address_byte);

// Sends one byte; returns true when it was acknowledged.
bool i2c_write(uint8_t value);

// After i2c_start() with a read address: reads `count` (>= 1) bytes, the last one not
// acknowledged, and ends with STOP. Returns false on a bus error.
bool i2c_read(uint8_t* buffer, uint8_t count);

// Sends a STOP and waits until the controller has put it on the bus.
bool i2c_stop(void);

#endif
