/* SPDX-License-Identifier: MIT */
/* Table-driven code: CRC-16 from a code-space table (MOVC A,@A+DPTR) and lookups. */
#include "finish.h"

static const unsigned int crcTable[16] = {
    0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
    0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF,
};
static const char message[] = "The quick brown fox jumps over the lazy dog 0123456789";

__xdata unsigned int crcs[8];
__xdata unsigned char translated[sizeof message];

static unsigned int crc16(const char* data, unsigned char length, unsigned int crc)
{
    while (length--) {
        crc = (crc << 4) ^ crcTable[(crc >> 12) ^ (*data >> 4)];
        crc = (crc << 4) ^ crcTable[(crc >> 12) ^ (*data & 15)];
        data++;
    }
    return crc;
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 8; i++) {
        crcs[i] = crc16(message + i, sizeof message - 1 - i, 0xFFFF - i);
    }
    for (i = 0; i < sizeof message; i++) {
        translated[i] = (unsigned char)(message[i] ^ crcTable[i & 15]);
    }
    finish();
}
