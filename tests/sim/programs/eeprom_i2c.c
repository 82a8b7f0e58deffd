// SPDX-License-Identifier: MIT
// Writes four bytes to the boot EEPROM, polls for the end of the write cycle, reads them back
// and reports: 0x3000 I2CS ID bits, 0x3001..2 acknowledge polls, 0x3003..6 the bytes read,
// 0x3007 1 when every byte was acknowledged, 0x30FF = 0xA5 when finished.
#include "program.h"
#include "i2c.h"

#define ID_BITS XREG(0x3000)
#define POLLS_LOW XREG(0x3001)
#define POLLS_HIGH XREG(0x3002)
#define READ_BACK ((__xdata unsigned char*)0x3003)
#define ACKED XREG(0x3007)
#define FINISHED XREG(0x30FF)

#define WORD_ADDRESS 0x12

static __code const unsigned char pattern[4] = {0xDE, 0xAD, 0xBE, 0xEF};

void main(void)
{
    unsigned int polls;
    CPUCS = CPUCS_48MHZ;
    FINISHED = 0;
    ID_BITS = eepromFind();
    ACKED = eepromWrite(WORD_ADDRESS, pattern, sizeof pattern);
    polls = eepromWaitWritten();
    POLLS_LOW = polls & 0xFF;
    POLLS_HIGH = polls >> 8;
    ACKED &= eepromRead(WORD_ADDRESS, READ_BACK, sizeof pattern);
    FINISHED = 0xA5;
    for (;;)
        ;
}
