// SPDX-License-Identifier: MIT
// The board's boot EEPROM (24xx family) on the I2C bus: found as the boot ROM finds it, read
// and written through EP0BUF, with acknowledge polling so that a write has landed when it
// returns (5 ms at most per 8-byte piece).
#ifndef EEPROM_H
#define EEPROM_H

#include <stdint.h>

// Where the next read or write starts; each one moves it past the bytes it moved.
extern uint16_t eeprom_address;

// How many bytes from address 0 on a request may reach: the size of the smallest part of
// the detected kind, since a part decodes only its own size and a byte past it is an alias
// of an earlier one (of address 0 at the end). 0 when no EEPROM answered.
extern uint16_t eeprom_reach;

// Probes 7-bit address 0x50 (one address byte), then 0x51 (two address bytes), as the boot
// ROM does, for as long as a write cycle may last, and sets eeprom_reach. Returns 0 when
// neither acknowledges. Called once.
__bit eeprom_detect(void);

// Reads `count` (1 to 64) bytes into EP0BUF; an I2C read of no byte does not exist (it would
// be taken for 256), and no caller asks for one.
__bit eeprom_read(uint8_t count);

// Writes EP0BUF[first] to EP0BUF[first + count - 1] and waits until the part has stored
// them.
__bit eeprom_write(uint8_t first, uint8_t count);

#endif
