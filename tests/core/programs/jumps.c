/* SPDX-License-Identifier: MIT */
/* Jump tables (switch), function pointers, nested calls and loops with early exits. */
#include "finish.h"

__xdata unsigned char trace[128];
__xdata unsigned char traceLength;

static void note(unsigned char value)
{
    trace[traceLength++ & 127] = value;
}

static unsigned char classify(unsigned char v)
{
    switch (v & 15) {
    case 0: return 10;
    case 1: return 21;
    case 2: return 32;
    case 3: return 43;
    case 4: return 54;
    case 5: return 65;
    case 6: return 76;
    case 7: return 87;
    case 9: return 99;
    default: return v;
    }
}

static unsigned char twice(unsigned char v)
{
    return (unsigned char)(v * 2);
}
static unsigned char negate(unsigned char v)
{
    return (unsigned char)-v;
}
static unsigned char swapNibbles(unsigned char v)
{
    return (unsigned char)(v << 4 | v >> 4);
}

static unsigned char (*const operations[])(unsigned char) = {twice, negate, swapNibbles};

void main(void)
{
    unsigned char i, j;
    for (i = 0; i < 40; i++) {
        note(classify(i * 7));
        note(operations[i % 3](i));
        for (j = 0; j < i; j++) {
            if (j * j > i) {
                break;
            }
        }
        note(j);
        if (i > 36) {
            goto done;
        }
    }
done:
    note(0xEE);
    finish();
}
