// SPDX-License-Identifier: MIT
// I2C master transfers, following the byte sequences of the FX2 reference manual's I2C
// chapter. A byte takes 90 us at 100 kHz; every wait below is bounded by kWaitLimit loop
// turns so that a dead bus (no pull-ups, a shorted line) fails the request instead of
// hanging EP0.
#include "i2c.h"

#include "fx2regs.h"

// One turn of a wait loop is at least 6 machine cycles (MOVX, ANL, JNZ, DEC, JNZ), i.e.
// 0.5 us even at 48 MHz; 60000 turns are then >= 30 ms, far beyond the 90 us of a byte.
#define kWaitLimit 60000u

static bool wait_done(void)
{
    uint16_t turns = kWaitLimit;
    while (!(I2CS & I2CS_DONE)) {
        if (--turns == 0)
            return false;
    }
    return !(I2CS & I2CS_BERR);
}

static bool wait_stop_sent(void)
{
    uint16_t turns = kWaitLimit;
    while (I2CS & I2CS_STOP) {
        if (--turns == 0)
            return false;
    }
    return true;
}

void i2c_init(void)
{
    I2CTL = 0;
}

bool i2c_start(uint8_t address_byte)
{
    I2CS |= I2CS_START;
    return i2c_write(address_byte);
}

bool i2c_write(uint8_t value)
{
    I2DAT = value;
    return wait_done() && (I2CS & I2CS_ACK);
}

bool i2c_read(uint8_t* buffer, uint8_t count)
{
    uint8_t last = count - 1;
    uint8_t i;

    // Each read of I2DAT starts the next byte; LASTRD must be set before the read that
    // starts the final one, so a single byte needs it before the discarding read.
    if (count == 1)
        I2CS |= I2CS_LASTRD;
    (void)I2DAT;
    for (i = 0; i < last; ++i) {
        if (!wait_done()) {
            i2c_stop();
            return false;
        }
        if (i + 1 == last)
            I2CS |= I2CS_LASTRD;
        buffer[i] = I2DAT;
    }
    if (!wait_done()) {
        i2c_stop();
        return false;
    }
    // The final byte is read after STOP is set, so that the read does not clock a new byte.
    I2CS |= I2CS_STOP;
    buffer[last] = I2DAT;
    return wait_stop_sent();
}

bool i2c_stop(void)
{
    I2CS |= I2CS_STOP;
    return wait_stop_sent();
}
