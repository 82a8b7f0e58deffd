/* SPDX-License-Identifier: MIT */
/* Bit variables, bit instructions on RAM and SFR bits, shifts and rotates. */
#include "finish.h"

__bit flagA, flagB, flagC;
__data unsigned char __at(0x2C) bitByte;
__sbit __at(0xF7) B7;
__sbit __at(0xE0) ACC0;
__sfr __at(0xF0) Breg;

__xdata unsigned char results[64];
__xdata unsigned int shifts[16];

void main(void)
{
    unsigned char i, x = 0x5A, count = 0;
    unsigned int w = 0x8001;
    for (i = 0; i < 32; i++) {
        flagA = (x >> (i & 7)) & 1;
        flagB = flagA ^ (i & 1);
        flagC = flagA && !flagB;
        Breg = x;
        B7 = flagC;
        bitByte ^= (unsigned char)(1 << (i & 7));
        results[i] = Breg ^ bitByte;
        if (flagA)
            count++;
        if (flagB | flagC)
            count += 3;
        x = (unsigned char)((x << 1) | (x >> 7));
        x ^= i;
    }
    for (i = 0; i < 16; i++) {
        shifts[i] = (w << i) | (w >> (16 - i));
        results[32 + i] = (unsigned char)(((signed char)x) >> (i & 7));
        results[48 + i] = (unsigned char)(x << (i & 7)) | count;
    }
    finish();
}
