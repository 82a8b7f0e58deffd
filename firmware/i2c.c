// SPDX-License-Identifier: MIT
// I2C master transfers, following the byte sequences of the FX2 reference manual's I2C
// chapter.
#include "i2c.h"

#include "fx2regs.h"

// Every wait is bounded so that a dead bus (no pull-ups, SDA held low) fails the request
// instead of hanging EP0. A turn of the wait loops below is at least 9 machine cycles (MOVX
// from I2CS with its stretch, a bit test, the counter's decrement and jump), 0.75 us at
// 48 MHz; 256 turns are then at least 192 us, twice the 90 us of a byte. At the 12 MHz this
// firmware runs at they last about 1 ms.
#define WAIT_TURNS 256

__bit i2c_failed;
static uint8_t status; // I2CS once the last byte was over

static __bit wait_done(void)
{
    uint8_t turns = (uint8_t)WAIT_TURNS;
    do {
        status = I2CS;
        if (status & I2CS_DONE) {
            if (status & I2CS_BERR)
                break;
            return 1;
        }
    } while (--turns);
    i2c_failed = 1;
    return 0;
}

static void wait_stop_sent(void)
{
    uint8_t turns = (uint8_t)WAIT_TURNS;
    while (I2CS & I2CS_STOP) {
        if (--turns == 0) {
            i2c_failed = 1;
            return;
        }
    }
}

void i2c_init(void)
{
    I2CTL = 0;
}

// I2CS is always written as a whole value, never read-modify-written: STOP and LASTRD read
// back as set until the controller is done with them, and writing them back would send START
// and STOP together after a bus error, or carry LASTRD into the next read so that its first
// byte goes unacknowledged.
__bit i2c_start(uint8_t address_byte)
{
    I2CS = I2CS_START;
    return i2c_write(address_byte);
}

__bit i2c_write(uint8_t value)
{
    I2DAT = value;
    if (!wait_done())
        return 0;
    return status & I2CS_ACK;
}

// Sets STOP and reads the final byte from I2DAT in the very next instruction, as the manual's
// read sequence asks: read any later, I2DAT would clock one more byte (nine SCL pulses) after
// the STOP. Two MOVX in a row need two pointers: DPTR holds I2CS, MPAGE:R0 I2DAT.
static uint8_t stop_and_read_final(void) __naked
{
    // clang-format off
    __asm
    mov     _MPAGE,#(_I2DAT >> 8)
    mov     r0,#(_I2DAT & 0xFF)
    mov     dptr,#_I2CS
    mov     a,#I2CS_STOP
    movx    @dptr,a
    movx    a,@r0
    mov     dpl,a
    ret
    __endasm;
    // clang-format on
}

__bit i2c_read(uint8_t count)
{
    // Kept out of registers, which a call would make the caller save.
    static uint8_t left, i, byte;
    static __bit final;

    // Each read of I2DAT starts the next byte; LASTRD must be set before the read that
    // starts the final one, so a single byte needs it before the discarding read.
    left = count - 1; // bytes still to start after the one the next read starts
    i = 0;
    if (left == 0)
        I2CS = I2CS_LASTRD;
    (void)I2DAT;
    while (wait_done()) {
        final = left == 0;
        if (final) {
            byte = stop_and_read_final();
        } else {
            if (--left == 0)
                I2CS = I2CS_LASTRD;
            byte = I2DAT;
        }
        EP0BUF[i++] = byte;
        if (final) {
            wait_stop_sent();
            return !i2c_failed;
        }
    }
    i2c_stop();
    return 0;
}

void i2c_stop(void)
{
    I2CS = I2CS_STOP;
    wait_stop_sent();
}
