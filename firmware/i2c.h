// SPDX-License-Identifier: MIT
// The FX2's I2C master at 100 kHz: one bit lasts 10 us, one byte with its acknowledge 90 us.
// A bus that fails (BERR, or a byte or STOP that never ends) sets i2c_failed, which stays set
// until the caller clears it, so that a refusal (no acknowledge) is told from a broken bus.
#ifndef I2C_H
#define I2C_H

#include <stdint.h>

extern __bit i2c_failed;

// Selects 100 kHz, which every 24xx part supports and the timing bounds assume; the boot ROM
// leaves 400 kHz set when the boot header's configuration byte asked for it.
void i2c_init(void);

// Sends a START (or a repeated START) and the address byte (7-bit address << 1 | R/W), again
// after a bus error, a few times. Returns 1 when a slave acknowledged it; on 0 the bus still
// needs i2c_stop(), and i2c_failed is set when the bus itself failed.
__bit i2c_start(uint8_t address_byte);

// Sends one byte; returns 1 when it was acknowledged.
__bit i2c_write(uint8_t value);

// After i2c_start() with a read address: reads `count` (1 to 64) bytes into EP0BUF, the last
// one not acknowledged, and ends with STOP. Returns 0 on a bus failure.
__bit i2c_read(uint8_t count);

// Sends a STOP and waits until the controller has put it on the bus; after a bus error it sends
// none.
void i2c_stop(void);

#endif
