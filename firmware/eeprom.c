// SPDX-License-Identifier: MIT
// 24xx EEPROM access over the I2C master (100 kHz). A write is split into pieces that never
// cross an 8-byte boundary, and each piece is followed by acknowledge polling: the part
// ignores its address until its internal write cycle (tWR, 5 ms max) is over.
#include "eeprom.h"

#include "fx2_boot.h"
#include "fx2regs.h"
#include "i2c.h"

// Address bytes for writing (7-bit address << 1).
#define ONE_BYTE_ADDRESS_DEVICE ((uint8_t)(EEPROM_I2C_ONE_BYTE_ADDR << 1))
#define TWO_BYTE_ADDRESS_DEVICE ((uint8_t)(EEPROM_I2C_TWO_BYTE_ADDR << 1))
#define I2C_READ 0x01

// The part is known by its addressing kind, not by its size. The smallest part with one
// address byte that this firmware can write is the 24x01, 128 bytes (the 24x00 takes no page
// writes); the smallest with two is the 24x32, 4 KB.
#define ONE_BYTE_KIND_REACH 128u
#define TWO_BYTE_KIND_REACH 4096u

// A page write wraps inside its page, so a piece must stay inside the smallest page of any
// part a board may carry. Of the 24xx parts that take page writes, the 24x01/02 have the
// smallest page, 8 bytes; every larger page (16 to 128 bytes) is a multiple of 8 and
// aligned, so an 8-byte-aligned piece fits in a page of every one of them.
#define PAGE_GRANULE 8u

// A poll is START, the address byte and its acknowledge, then STOP: 100 us on the bus at
// 100 kHz, about 140 us with the code around it at 12 MHz. tWR is at most 5 ms, i.e. at most
// 50 polls; 100 polls leave margin, and bound a write cycle that never ends to about 14 ms.
#define ACK_POLL_LIMIT 100u

uint16_t eeprom_address;
uint16_t eeprom_reach;
static uint8_t device; // address byte for writing
static __bit two_address_bytes;

static __bit acknowledges(void)
{
    __bit acknowledged = i2c_start(device);
    i2c_stop();
    return acknowledged;
}

// A part in its write cycle (up to 5 ms, begun by whatever wrote it just before this firmware
// started) acknowledges nothing, so the probe pair is repeated: a pair takes about 0.3 ms, and
// 48 of them cover 5 ms twice over.
#define PROBE_ROUNDS 48

__bit eeprom_detect(void)
{
    static uint8_t rounds;
    i2c_init();
    rounds = PROBE_ROUNDS;
    do {
        // An address-only write shows the acknowledge and leaves the part's contents and
        // address pointer as they are.
        device = ONE_BYTE_ADDRESS_DEVICE;
        if (acknowledges())
            goto found;
        device = TWO_BYTE_ADDRESS_DEVICE;
        if (acknowledges()) {
            two_address_bytes = 1;
            goto found;
        }
    } while (!i2c_failed && --rounds); // a failed bus is not probed on
    return 0;                          // eeprom_reach stays 0, as every variable starts
found:
    eeprom_reach = two_address_bytes ? TWO_BYTE_KIND_REACH : ONE_BYTE_KIND_REACH;
    return 1;
}

// Sends one byte of a transfer that has not failed yet; a byte the part refuses fails it.
static void send(uint8_t value)
{
    if (!i2c_failed && !i2c_write(value))
        i2c_failed = 1;
}

// Starts a write to the part and sends the word address; the caller ends with STOP. The
// transfer has failed when i2c_failed is set afterwards.
static void select(void)
{
    i2c_failed = 0;
    if (!i2c_start(device))
        i2c_failed = 1;
    if (two_address_bytes)
        send((uint8_t)(eeprom_address >> 8));
    send((uint8_t)eeprom_address);
}

__bit eeprom_read(uint8_t count)
{
    static uint8_t remembered;
    remembered = count;
    // Random read: the word address, then a repeated START with the read address.
    select();
    if (i2c_failed || !i2c_start(device | I2C_READ)) {
        i2c_stop();
        return 0;
    }
    eeprom_address += remembered;
    return i2c_read(remembered);
}

// Polls until the part acknowledges again, which it does once its write cycle is over; a
// broken bus ends the polling at once.
static __bit wait_write_cycle(void)
{
    static uint8_t polls;
    polls = ACK_POLL_LIMIT;
    do {
        if (acknowledges())
            return 1;
    } while (!i2c_failed && --polls);
    return 0;
}

__bit eeprom_write(uint8_t first, uint8_t count)
{
    static uint8_t next, left;
    next = first;
    left = count;
    while (left != 0) {
        select();
        do {
            send(EP0BUF[next++]);
            ++eeprom_address;
        } while (--left != 0 && ((uint8_t)eeprom_address & (PAGE_GRANULE - 1)) != 0);
        // The write cycle starts at the STOP, so a STOP is sent even after a refusal.
        i2c_stop();
        if (i2c_failed || !wait_write_cycle())
            return 0;
    }
    return 1;
}
