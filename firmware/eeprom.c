// SPDX-License-Identifier: MIT
// 24xx EEPROM access over the I2C master (100 kHz). A write is split into pieces that never
// cross an 8-byte boundary, and each piece is followed by acknowledge polling: the part
// ignores its address until its internal write cycle (tWR, 5 ms max) is over.
#include "eeprom.h"

#include "i2c.h"

#define kOneByteAddressDevice 0x50
#define kTwoByteAddressDevice 0x51
#define kI2cRead 0x01

// A page write wraps inside its page, so a piece must stay inside the smallest page of any
// part a board may carry. Of the 24xx parts that take page writes, the 24x01/02 have the
// smallest page, 8 bytes; every larger page (16 to 128 bytes) is a multiple of 8 and
// aligned, so an 8-byte-aligned piece fits in a page of every one of them.
#define kPageGranule 8u

// A poll is START, the address byte and its acknowledge: at least 9 bit times, 90 us at
// 100 kHz. tWR is at most 5 ms, i.e. at most 56 polls; 100 polls (>= 9 ms) leave margin.
#define kAckPollLimit 100u

static uint8_t device_address;  // 7-bit; 0 when no EEPROM answered
static bool two_byte_addresses;

static bool acknowledges(uint8_t device)
{
    bool acknowledged = i2c_start((uint8_t)(device << 1));
    return i2c_stop() && acknowledged;
}

bool eeprom_detect(void)
{
    i2c_init();
    // An address-only write shows the acknowledge and leaves the part's contents and
    // address pointer as they are.
    if (acknowledges(kOneByteAddressDevice)) {
        device_address = kOneByteAddressDevice;
        two_byte_addresses = false;
    } else if (acknowledges(kTwoByteAddressDevice)) {
        device_address = kTwoByteAddressDevice;
        two_byte_addresses = true;
    } else {
        device_address = 0;
    }
    return device_address != 0;
}

bool eeprom_range_fits(uint16_t address, uint16_t length)
{
    if (device_address == 0)
        return false;
    if (length == 0)
        return true;
    if (two_byte_addresses)
        return length - 1u <= 0xFFFFu - address;
    return address < 0x100u && length <= 0x100u - address;
}

// Starts a write to the part and sends the word address; the caller ends with STOP.
static bool select(uint16_t address)
{
    return i2c_start((uint8_t)(device_address << 1))
        && (!two_byte_addresses || i2c_write((uint8_t)(address >> 8)))
        && i2c_write((uint8_t)address);
}

bool eeprom_read(uint16_t address, uint8_t* buffer, uint8_t count)
{
    // Random read: the word address, then a repeated START with the read address.
    if (!select(address) || !i2c_start((uint8_t)((device_address << 1) | kI2cRead))) {
        i2c_stop();
        return false;
    }
    return i2c_read(buffer, count);
}

static bool wait_write_cycle(void)
{
    uint8_t polls;
    for (polls = 0; polls < kAckPollLimit; ++polls) {
        if (acknowledges(device_address))
            return true;
    }
    return false;
}

static bool write_piece(uint16_t address, const uint8_t* data, uint8_t count)
{
    bool accepted = select(address);
    uint8_t i;
    for (i = 0; accepted && i < count; ++i)
        accepted = i2c_write(data[i]);
    // The write cycle starts at the STOP, so a STOP is sent even after a refusal.
    return i2c_stop() && accepted && wait_write_cycle();
}

bool eeprom_write(uint16_t address, const uint8_t* data, uint8_t count)
{
    while (count != 0) {
        uint8_t room = (uint8_t)(kPageGranule - (address & (kPageGranule - 1u)));
        uint8_t piece = count < room ? count : room;
        if (!write_piece(address, data, piece))
            return false;
        address += piece;
        data += piece;
        count -= piece;
    }
    return true;
}
