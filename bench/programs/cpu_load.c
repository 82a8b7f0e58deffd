/* SPDX-License-Identifier: MIT */
/* A CPU-bound mix for timing simulators: sieve, CRC-16 by bits, 16-bit multiplies and MOVC
   lookups. LOAD_ROUNDS sets the length. */
#include "../../tests/core/programs/finish.h"

static const unsigned char squares[16] = {0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225};

__xdata unsigned char sieve[512];
__xdata unsigned int checksum;

static unsigned int crcStep(unsigned int crc, unsigned char byte)
{
    unsigned char bit;
    crc ^= (unsigned int)byte << 8;
    for (bit = 0; bit < 8; bit++) {
        crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
    }
    return crc;
}

void main(void)
{
    unsigned int round, i, j;
    unsigned int crc = 0xFFFF;
    for (round = 0; round < LOAD_ROUNDS; round++) {
        for (i = 0; i < 512; i++) {
            sieve[i] = 1;
        }
        for (i = 2; i < 23; i++) {
            if (sieve[i]) {
                for (j = i * i; j < 512; j += i) {
                    sieve[j] = 0;
                }
            }
        }
        for (i = 0; i < 64; i++) {
            crc = crcStep(crc, sieve[i * 8 + 1] + squares[i & 15]);
            crc += (crc >> 3) * (unsigned int)(round + 1);
        }
    }
    checksum = crc;
    finish();
}
