/* SPDX-License-Identifier: MIT */
/* Packed BCD counting with ADD/DA, and binary-to-BCD conversion. */
#include "finish.h"

__xdata unsigned char counter[4];
__xdata unsigned char converted[40][3];

static unsigned char digit, carryIn, sum;

static void bcdAdd(void) __naked
{
    // clang-format off
    __asm
    mov a, _carryIn
    rrc a
    mov a, _digit
    addc a, _sum
    da a
    mov _sum, a
    clr a
    rlc a
    mov _carryIn, a
    ret
    __endasm;
    // clang-format on
}

/* counter += value, four BCD bytes, least significant first. */
static void bcdIncrement(unsigned char value)
{
    unsigned char i;
    carryIn = 0;
    for (i = 0; i < 4; i++) {
        digit = counter[i];
        sum = i == 0 ? value : 0;
        bcdAdd();
        counter[i] = sum;
    }
}

void main(void)
{
    unsigned int n;
    unsigned long value = 7;
    for (n = 0; n < 2000; n++) {
        bcdIncrement(0x37);
    }
    for (n = 0; n < 40; n++) {
        unsigned long v = value;
        converted[n][0] = (unsigned char)(v % 10 | (v / 10 % 10) << 4);
        converted[n][1] = (unsigned char)(v / 100 % 10 | (v / 1000 % 10) << 4);
        converted[n][2] = (unsigned char)(v / 10000 % 10);
        value = value * 3 % 99991;
    }
    finish();
}
