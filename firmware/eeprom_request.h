// SPDX-License-Identifier: MIT
// Vendor request 0xA2: value = EEPROM address, index 0. OUT (0x40) stores the data stage from
// that address on, IN (0xC0) returns wLength bytes from it, moved in 64-byte EP0 packets.
#ifndef EEPROM_REQUEST_H
#define EEPROM_REQUEST_H

// Serves every vendor request; what is not a well-formed 0xA2 inside eeprom_reach is
// stalled, and so is every EEPROM failure.
void eeprom_request_serve(void);

#endif
