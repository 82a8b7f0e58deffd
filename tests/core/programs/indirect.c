/* SPDX-License-Identifier: MIT */
/* Indirect addressing through R0/R1 into both halves of internal RAM, and generic pointers. */
#include "finish.h"

__idata __at(0x90) unsigned char upper[48];
__data __at(0x40) unsigned char lower[32];
__xdata unsigned char copy[96];

static unsigned char sumThrough(const unsigned char* p, unsigned char n)
{
    unsigned char s = 0;
    while (n--) {
        s += *p++;
    }
    return s;
}

void main(void)
{
    unsigned char i;
    __idata unsigned char* ip = upper;
    for (i = 0; i < 48; i++) {
        *ip++ = (unsigned char)(i * 5 + 1);
    }
    for (i = 0; i < 32; i++) {
        lower[i] = upper[47 - i] ^ 0x33;
    }
    for (i = 0; i < 48; i++) {
        copy[i] = upper[i];
    }
    for (i = 0; i < 32; i++) {
        copy[48 + i] = lower[i];
    }
    copy[80] = sumThrough(upper, 48);
    copy[81] = sumThrough(lower, 32);
    copy[82] = sumThrough(copy, 80);
    finish();
}
