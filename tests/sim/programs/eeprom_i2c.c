// SPDX-License-Identifier: MIT
// Writes four bytes to the boot EEPROM through the helper firmware's I2C master (firmware/i2c.c),
// polls for the end of the write cycle, reads them back and reports: 0x3000 I2CS ID bits,
// 0x3001..2 acknowledge polls, 0x3003..6 the bytes read, 0x3007 1 when every byte was
// acknowledged and the bus never failed, 0x30FF = 0xA5 when finished. The part is the one the
// boot ROM found: I2CS.ID1 set means one with two address bytes.
#include "fx2_boot.h"
#include "i2c.h"
#include "program.h"

#define ID_BITS XREG(0x3000)
#define POLLS_LOW XREG(0x3001)
#define POLLS_HIGH XREG(0x3002)
#define READ_BACK ((__xdata unsigned char*)0x3003)
#define ACKED XREG(0x3007)
#define FINISHED XREG(0x30FF)

#define WORD_ADDRESS 0x12
#define PATTERN_LENGTH 4

static __code const unsigned char pattern[PATTERN_LENGTH] = {0xDE, 0xAD, 0xBE, 0xEF};

static unsigned char control; // the part's address byte for writing
static unsigned char twoByteAddress;
static unsigned char acked;

static void send(unsigned char byte)
{
    if (!i2c_write(byte))
        acked = 0;
}

// START, the address byte for writing and the word address; the bus is left mid-transfer.
static void select(void)
{
    if (!i2c_start(control))
        acked = 0;
    if (twoByteAddress)
        send(WORD_ADDRESS >> 8);
    send(WORD_ADDRESS & 0xFF);
}

static void write(void)
{
    unsigned char i;
    select();
    for (i = 0; i < PATTERN_LENGTH; ++i)
        send(pattern[i]);
    i2c_stop();
}

// The part ignores its address until its write cycle is over.
static unsigned int waitWritten(void)
{
    unsigned int polls = 0;
    for (;;) {
        ++polls;
        if (i2c_start(control))
            break;
        i2c_stop();
    }
    i2c_stop();
    return polls;
}

static void readBack(void)
{
    unsigned char i;
    select();
    if (!i2c_start(control | 1)) {
        acked = 0;
        i2c_stop();
        return;
    }
    if (!i2c_read(PATTERN_LENGTH))
        acked = 0;
    for (i = 0; i < PATTERN_LENGTH; ++i)
        READ_BACK[i] = EP0BUF[i];
}

void main(void)
{
    unsigned int polls;
    CPUCS = CPUCS_48MHZ;
    FINISHED = 0;
    i2c_init();
    i2c_failed = 0;
    ID_BITS = I2CS & (I2CS_ID1 | I2CS_ID0);
    twoByteAddress = (ID_BITS & I2CS_ID1) != 0;
    control = (twoByteAddress ? EEPROM_I2C_TWO_BYTE_ADDR : EEPROM_I2C_ONE_BYTE_ADDR) << 1;
    acked = 1;
    write();
    polls = waitWritten();
    POLLS_LOW = polls & 0xFF;
    POLLS_HIGH = polls >> 8;
    readBack();
    ACKED = acked && !i2c_failed;
    FINISHED = 0xA5;
    for (;;)
        ;
}
