// SPDX-License-Identifier: MIT
// The board's boot EEPROM (24xx family) on the I2C bus: found as the boot ROM finds it,
// read and written with acknowledge polling so that a write has landed when it returns
// (5 ms at most per 8-byte piece).
#ifndef EEPROM_H
#define EEPROM_H

#include <stdbool.h>
#include <stdint.h>

// Probes 7-bit address 0x50 (one address byte), then 0x51 (two address bytes), as the
// boot ROM does. Returns false when neither acknowledges.
bool eeprom_detect(void);

// True when `length` bytes from `address` on lie inside what the detected part's
// addressing can reach (256 bytes with one address byte, 64 KB with two).
bool eeprom_range_fits(uint16_t address, uint16_t length);

// Reads `count` (>= 1) bytes from `address` on.
bool eeprom_read(uint16_t address, uint8_t* buffer, uint8_t count);

// Writes `count` bytes from `address` on and waits until the part has stored them.
bool eeprom_write(uint16_t address, const uint8_t* data, uint8_t count);

#endif
