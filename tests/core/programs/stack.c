/* SPDX-License-Identifier: MIT */
/* Reentrant functions with locals on the stack (--stack-auto), and deep PUSH/POP traffic. */
#include "finish.h"

__xdata unsigned int results[24];

static unsigned int mix(unsigned int a, unsigned int b, unsigned char depth) __reentrant
{
    unsigned int local[3];
    local[0] = a ^ b;
    local[1] = a + depth;
    local[2] = b - depth;
    if (depth == 0) {
        return local[0] + local[1] + local[2];
    }
    return mix(local[1], local[2], depth - 1) ^ local[0];
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 24; i++) {
        results[i] = mix(i * 1000u, 0xBEEF - i, i % 9);
    }
    finish();
}
