// SPDX-License-Identifier: MIT
// I2C master transfers, following the byte sequences of the FX2 reference manual's I2C
// chapter. In assembly for the firmware's size; each routine keeps SDCC's calling convention
// (argument in DPL, a bit result in C) and uses only A, DPTR, R0, R1, R5-R7 and MPAGE, which
// C callers do not expect kept.
//
// Every wait is bounded so that a dead bus (no pull-ups, SDA held low) fails the request
// instead of hanging EP0. A turn of the wait loops below is at least 9 machine cycles (MOVX
// from I2CS with its stretch, storing it, a bit test, the counter's decrement and jump), 0.75 us
// at 48 MHz; 256 turns are then at least 192 us, twice the 90 us of a byte. At the 12 MHz this
// firmware runs at they last about 1 ms.
//
// I2CS is always written as a whole value, never read-modify-written: STOP and LASTRD read
// back as set until the controller is done with them, and writing them back would send START
// and STOP together after a bus error, or carry LASTRD into the next read so that its first
// byte goes unacknowledged.
//
// After a bus error (BERR) the controller is given no STOP, which it would never clear
// (fx2-notes §3), but a new START, as the manual's procedure asks: a START that ends with BERR
// is tried START_TRIES times in all before the bus counts as failed.
#include "i2c.h"

#include "fx2regs.h"

#define START_TRIES 3

__bit i2c_failed;
static uint8_t status; // I2CS once the last byte or STOP was over

// C = 1 once the byte is over without a bus error; C = 0 on BERR (left in `status`) or when
// the byte never ends, which fails the bus.
static void wait_done(void) __naked
{
    // clang-format off
    __asm
    mov     r7,#0
    mov     dptr,#_I2CS
00001$:
    movx    a,@dptr
    mov     _status,a
    jb      acc.0,00002$
    djnz    r7,00001$
    setb    _i2c_failed
    clr     c
    ret
00002$:
    mov     c,acc.2
    cpl     c
    ret
    __endasm;
    // clang-format on
}

// Waits until STOP reads 0, leaving I2CS in `status`; a STOP that never goes fails the bus.
static void wait_stop_sent(void) __naked
{
    // clang-format off
    __asm
    mov     r7,#0
    mov     dptr,#_I2CS
00001$:
    movx    a,@dptr
    mov     _status,a
    jnb     acc.6,00002$
    djnz    r7,00001$
    setb    _i2c_failed
00002$:
    ret
    __endasm;
    // clang-format on
}

void i2c_init(void)
{
    I2CTL = 0;
}

__bit i2c_write(uint8_t value) __naked
{
    value;
    // clang-format off
    __asm
    mov     a,dpl
    mov     dptr,#_I2DAT
    movx    @dptr,a
    acall   _wait_done
    jnc     00001$
    mov     a,_status
    mov     c,acc.1
00001$:
    ret
    __endasm;
    // clang-format on
}

__bit i2c_start(uint8_t address_byte) __naked
{
    address_byte;
    // clang-format off
    __asm
    mov     r6,dpl
    mov     r5,#START_TRIES
00001$:
    mov     dptr,#_I2CS
    mov     a,#I2CS_START
    movx    @dptr,a
    mov     dpl,r6
    acall   _i2c_write
    jc      00002$
    mov     a,_status
    jnb     acc.2,00002$    ; not acknowledged, or a byte that never ended: C = 0
    djnz    r5,00001$
    setb    _i2c_failed
00002$:
    ret
    __endasm;
    // clang-format on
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

// Each read of I2DAT starts the next byte; LASTRD must be set before the read that starts the
// final one, so a single byte needs it before the discarding read. R6 counts the bytes still to
// start after the one the next read starts; R1 walks EP0BUF. A bus error can strike during the
// last byte or the STOP itself, so the read ends by checking BERR once the STOP is out.
__bit i2c_read(uint8_t count) __naked
{
    count;
    // clang-format off
    __asm
    mov     r6,dpl
    dec     r6
    mov     r1,#_EP0BUF
    mov     a,r6
    jnz     00001$
    mov     dptr,#_I2CS
    mov     a,#I2CS_LASTRD
    movx    @dptr,a
00001$:
    mov     dptr,#_I2DAT
    movx    a,@dptr
00002$:
    acall   _wait_done
    jnc     00005$
    mov     a,r6
    jz      00004$
    djnz    r6,00003$
    mov     dptr,#_I2CS
    mov     a,#I2CS_LASTRD
    movx    @dptr,a
00003$:
    mov     dptr,#_I2DAT
    movx    a,@dptr
    acall   00006$
    sjmp    00002$
00004$:
    acall   _stop_and_read_final
    mov     a,dpl
    acall   00006$
    acall   _wait_stop_sent
    jb      _i2c_failed,00007$
    mov     a,_status
    mov     c,acc.2
    cpl     c
    ret
00005$:
    acall   _i2c_stop
00007$:
    clr     c
    ret
    ; stores A at EP0BUF[R1++]
00006$:
    mov     _MPAGE,#(_EP0BUF >> 8)
    movx    @r1,a
    inc     r1
    ret
    __endasm;
    // clang-format on
}

void i2c_stop(void) __naked
{
    // clang-format off
    __asm
    mov     a,_status
    jb      acc.2,00001$
    mov     dptr,#_I2CS
    mov     a,#I2CS_STOP
    movx    @dptr,a
    ajmp    _wait_stop_sent
00001$:
    ret
    __endasm;
    // clang-format on
}
