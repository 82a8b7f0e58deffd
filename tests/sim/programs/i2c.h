// SPDX-License-Identifier: MIT
// Boot-EEPROM access through the FX2's I2C master, for the bench's test programs.
#ifndef TEST_PROGRAMS_I2C_H
#define TEST_PROGRAMS_I2C_H

// Picks the part the boot ROM found (I2CS ID bits); returns those bits.
unsigned char eepromFind(void);
// Each returns 0 when a byte went unacknowledged.
unsigned char eepromWrite(unsigned int address, __code const unsigned char* bytes, unsigned char count);
unsigned char eepromRead(unsigned int address, __xdata unsigned char* bytes, unsigned char count);
// Acknowledge polling after a write; returns the number of polls.
unsigned int eepromWaitWritten(void);

#endif
