// SPDX-License-Identifier: MIT
// The EEPROM request. A write's status stage completes only once every byte is stored
// (acknowledge polling, 5 ms at most per 8-byte piece), so a read sent right after it sees
// the new bytes. Reads cost about 0.1 ms per byte at 100 kHz. A zero-length request
// completes without touching the bus.
#include "eeprom_request.h"

#include "eeprom.h"
#include "fx2_boot.h"
#include "fx2regs.h"
#include "helper_protocol.h"
#include "usb_control.h"

// The boot header's marker byte.
#define BOOT_BYTE_ADDRESS (BOOT_HEADER_ADDR + BOOT_MARKER_OFFSET)

// Address 0 holds the boot header's first byte, which alone makes the header valid (0xC0).
// It is cleared before the rest of the header changes and written last, so a write cut
// short leaves a board that boots as the bare controller, never one with mixed IDs.
static uint8_t boot_byte;

static uint16_t remaining;

static __bit write_boot_byte(uint8_t value)
{
    EP0BUF[0] = value;
    eeprom_address = BOOT_BYTE_ADDRESS;
    return eeprom_write(0, 1);
}

// Moves the data stage packet by packet. Returns 0 when the request is to be stalled, and 1
// when it was served or abandoned for a new SETUP.
static __bit serve_data(void)
{
    static uint8_t count, limit, first;
    static __bit reading, covers_boot_byte;
    reading = setup.request_type & USB_DIR_IN;
    covers_boot_byte = 0;
    do {
        if (!reading)
            ep0_arm(0);
        if (!ep0_wait_buffer())
            return 1;
        limit = EP0BUF_SIZE;
        if ((uint8_t)(remaining >> 8) == 0 && (uint8_t)remaining < EP0BUF_SIZE)
            limit = (uint8_t)remaining;
        if (reading) {
            count = limit;
            if (!eeprom_read(count))
                return 0;
            ep0_arm(count);
        } else {
            count = EP0BCL;
            if (count == 0 || count > limit)
                return 0;
            // The first packet of a write at address 0 clears the boot byte alone before
            // anything else is written.
            first = 0;
            if (eeprom_address == BOOT_BYTE_ADDRESS) {
                boot_byte = EP0BUF[0];
                if (!write_boot_byte(BOOT_MARKER_BLANK))
                    return 0;
                covers_boot_byte = 1;
                first = 1;
            }
            if (!eeprom_write(first, count - first))
                return 0;
        }
        remaining -= count;
    } while (remaining != 0);
    if (covers_boot_byte && !write_boot_byte(boot_byte))
        return 0;
    ep0_reply(0);
    return 1;
}

void eeprom_request_serve(void)
{
    remaining = setup.length;
    eeprom_address = setup.value;
    if (setup.request != HELPER_REQ_EEPROM || setup.index != 0 ||
        (uint8_t)(setup.request_type & ~USB_DIR_IN) != HELPER_REQTYPE_VENDOR_OUT || eeprom_address > eeprom_reach ||
        remaining > eeprom_reach - eeprom_address)
        ep0_stall();
    else if (remaining == 0)
        ep0_reply(0);
    else if (!serve_data())
        ep0_stall();
}
