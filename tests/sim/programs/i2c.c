// SPDX-License-Identifier: MIT
// The write and read sequences of fx2-notes §3: DONE after each byte, a dummy read to start
// receiving, LASTRD before the second-to-last read, STOP then the final read in the very next
// instruction. I2CS is written whole: STOP and LASTRD read back while they are pending.
#include "i2c.h"

#include "program.h"

static unsigned char control;
static unsigned char twoByteAddress;
static unsigned char acked;

static void waitDone(void)
{
    while (!(I2CS & I2CS_DONE))
        ;
}

static void stop(void)
{
    I2CS = I2CS_STOP;
    while (I2CS & I2CS_STOP)
        ;
}

static void send(unsigned char byte)
{
    I2DAT = byte;
    waitDone();
    if (!(I2CS & I2CS_ACK))
        acked = 0;
}

static void begin(unsigned char addressByte)
{
    I2CS = I2CS_START;
    send(addressByte);
}

static void sendWordAddress(unsigned int address)
{
    if (twoByteAddress)
        send(address >> 8);
    send(address & 0xFF);
}

unsigned char eepromFind(void)
{
    unsigned char idBits = I2CS & (I2CS_ID1 | I2CS_ID0);
    twoByteAddress = (idBits & I2CS_ID1) != 0;
    control = twoByteAddress ? 0xA2 : 0xA0;
    return idBits;
}

unsigned char eepromWrite(unsigned int address, __code const unsigned char* bytes, unsigned char count)
{
    acked = 1;
    begin(control);
    sendWordAddress(address);
    while (count-- > 0)
        send(*bytes++);
    stop();
    return acked;
}

unsigned int eepromWaitWritten(void)
{
    unsigned int polls = 0;
    for (;;) {
        ++polls;
        I2CS = I2CS_START;
        I2DAT = control;
        waitDone();
        if (I2CS & I2CS_ACK)
            break;
        stop();
    }
    stop();
    return polls;
}

// STOP, then I2DAT in the next instruction: the first autopointer walks from I2CS to I2DAT,
// which follows it.
static unsigned char stopAndReadFinal(void) __naked
{
    __asm
    mov     _AUTOPTRSETUP,#(AUTOPTRSETUP_APTREN | AUTOPTRSETUP_APTR1INC)
    mov     _AUTOPTRH1,#(_I2CS >> 8)
    mov     _AUTOPTRL1,#(_I2CS & 0xFF)
    mov     dptr,#_XAUTODAT1
    mov     a,#I2CS_STOP
    movx    @dptr,a
    movx    a,@dptr
    mov     dpl,a
    ret
    __endasm;
}

unsigned char eepromRead(unsigned int address, __xdata unsigned char* bytes, unsigned char count)
{
    acked = 1;
    begin(control);
    if (acked)
        sendWordAddress(address);
    if (acked)
        begin(control | 1);
    if (!acked) {
        stop();
        return 0;
    }
    if (count == 1)
        I2CS = I2CS_LASTRD;
    (void)I2DAT;
    while (count > 1) {
        waitDone();
        if (count == 2)
            I2CS = I2CS_LASTRD;
        *bytes++ = I2DAT;
        --count;
    }
    waitDone();
    *bytes = stopAndReadFinal();
    while (I2CS & I2CS_STOP)
        ;
    return 1;
}
