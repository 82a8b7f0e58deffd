// SPDX-License-Identifier: MIT
// The EEPROM request. A write's status stage completes only once every byte is stored
// (acknowledge polling, 5 ms at most per 8-byte piece), so a read sent right after it sees
// the new bytes. Reads cost about 0.1 ms per byte at 100 kHz. A zero-length request
// completes without touching the bus.
#include "eeprom_request.h"

#include "eeprom.h"
#include "fx2regs.h"
#include "usb_control.h"

#define EEPROM_REQUEST 0xA2
#define VENDOR_TO_DEVICE 0x40  // the request type without its direction bit
#define BOOT_BYTE_ADDRESS 0

// Address 0 holds the boot header's first byte, which alone makes the header valid (0xC0).
// It is cleared before the rest of the header changes and written last, so a write cut
// short leaves a board that boots as the bare controller, never one with mixed IDs.
static uint8_t boot_byte;

static uint16_t remaining;

// Both return 0 when the request is to be stalled, and 1 when it was served or abandoned for
// a new SETUP.
static __bit serve_read(void)
{
    static uint8_t count;
    do {
        count = remaining < EP0BUF_SIZE ? (uint8_t)remaining : EP0BUF_SIZE;
        if (!ep0_wait_buffer())
            return 1;  // abandoned for a new SETUP
        if (!eeprom_read(count))
            return 0;
        ep0_arm(count);
        remaining -= count;
    } while (remaining != 0);
    ep0_reply(0);
    return 1;
}

// Stores the OUT packet of `count` bytes in EP0BUF. The first packet of a write at address
// 0 clears the boot byte alone before anything else is written.
static __bit store_packet(uint8_t count)
{
    if (eeprom_address != BOOT_BYTE_ADDRESS)
        return eeprom_write(0, count);
    boot_byte = EP0BUF[0];
    EP0BUF[0] = 0x00;
    return eeprom_write(0, 1) && (count == 1 || eeprom_write(1, count - 1));
}

static __bit serve_write(void)
{
    static uint8_t count;
    static __bit covers_boot_byte;
    covers_boot_byte = eeprom_address == BOOT_BYTE_ADDRESS;
    do {
        ep0_arm(0);
        if (!ep0_wait_buffer())
            return 1;  // abandoned for a new SETUP
        count = EP0BCL;
        if (count == 0 || count > remaining || !store_packet(count))
            return 0;
        remaining -= count;
    } while (remaining != 0);
    if (covers_boot_byte) {
        EP0BUF[0] = boot_byte;
        eeprom_address = BOOT_BYTE_ADDRESS;
        if (!eeprom_write(0, 1))
            return 0;
    }
    ep0_reply(0);
    return 1;
}

void eeprom_request_serve(void)
{
    remaining = setup.length;
    eeprom_address = setup.value;
    if (setup.request != EEPROM_REQUEST || setup.index != 0
        || (setup.request_type & ~REQUEST_TYPE_DIRECTION_IN) != VENDOR_TO_DEVICE
        || eeprom_address > eeprom_reach || remaining > eeprom_reach - eeprom_address) {
        ep0_stall();
        return;
    }
    if (remaining == 0)
        ep0_reply(0);
    else if (!((setup.request_type & REQUEST_TYPE_DIRECTION_IN) ? serve_read() : serve_write()))
        ep0_stall();
}
