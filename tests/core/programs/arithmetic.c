/* SPDX-License-Identifier: MIT */
/* 8-, 16- and 32-bit integer arithmetic as SDCC compiles it, signed and unsigned. */
#include "finish.h"

static const long operands[] = {0, 1, -1, 7, -128, 255, 1000, -32768, 65535, 123456789, -987654321};
#define COUNT (sizeof operands / sizeof operands[0])

__xdata long sums[COUNT][COUNT];
__xdata long products[COUNT][COUNT];
__xdata long quotients[COUNT][COUNT];
__xdata int shortResults[COUNT][COUNT][2];
__xdata unsigned char byteResults[COUNT][COUNT][4];

void main(void)
{
    unsigned char i, j;
    for (i = 0; i < COUNT; i++) {
        for (j = 0; j < COUNT; j++) {
            long a = operands[i], b = operands[j];
            sums[i][j] = a + b - (b >> 3);
            products[i][j] = a * b;
            quotients[i][j] = b ? a / b + a % b : -1;
            shortResults[i][j][0] = (int)a * (int)b;
            shortResults[i][j][1] = (int)b ? (int)a / (int)b : 0;
            byteResults[i][j][0] = (unsigned char)a + (unsigned char)b;
            byteResults[i][j][1] = (unsigned char)a - (unsigned char)b;
            byteResults[i][j][2] = (unsigned char)b ? (unsigned char)a / (unsigned char)b : 0;
            byteResults[i][j][3] = (signed char)a < (signed char)b;
        }
    }
    finish();
}
