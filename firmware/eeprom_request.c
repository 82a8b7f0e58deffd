// SPDX-License-Identifier: MIT
// The EEPROM request. A write's status stage completes only once every byte is stored
// (acknowledge polling, 5 ms at most per 8-byte piece), so a read sent right after it sees
// the new bytes. Reads cost about 0.1 ms per byte at 100 kHz.
#include "eeprom_request.h"

#include "eeprom.h"
#include "fx2regs.h"

#define kEepromRequest 0xA2
#define kVendorOut 0x40
#define kVendorIn 0xC0
#define kBootByteAddress 0

// Address 0 holds the boot header's first byte, which alone makes the header valid (0xC0).
// It is cleared before the rest of the header changes and written last, so a write cut
// short leaves a board that boots as the bare controller, never one with mixed IDs.
static const __code uint8_t cleared_boot_byte = 0x00;
static uint8_t boot_byte;

static uint8_t packet_size(uint16_t remaining)
{
    return remaining < EP0BUF_SIZE ? (uint8_t)remaining : EP0BUF_SIZE;
}

static void serve_read(uint16_t address, uint16_t remaining)
{
    while (remaining != 0) {
        uint8_t count = packet_size(remaining);
        if (!ep0_wait_buffer())
            return;
        if (!eeprom_read(address, (uint8_t*)EP0BUF, count)) {
            ep0_stall();
            return;
        }
        ep0_send(count);
        address += count;
        remaining -= count;
    }
    ep0_complete();
}

static bool store_packet(uint16_t address, uint8_t count)
{
    const uint8_t* data = (const uint8_t*)EP0BUF;
    if (address == kBootByteAddress) {
        boot_byte = data[0];
        if (!eeprom_write(kBootByteAddress, &cleared_boot_byte, 1))
            return false;
        ++data;
        ++address;
        --count;
    }
    return eeprom_write(address, data, count);
}

static void serve_write(uint16_t address, uint16_t remaining)
{
    bool covers_boot_byte = address == kBootByteAddress && remaining != 0;
    while (remaining != 0) {
        uint8_t count;
        ep0_arm_out();
        if (!ep0_wait_buffer())
            return;
        count = ep0_received();
        if (count == 0 || count > remaining || !store_packet(address, count)) {
            ep0_stall();
            return;
        }
        address += count;
        remaining -= count;
    }
    if (covers_boot_byte && !eeprom_write(kBootByteAddress, &boot_byte, 1)) {
        ep0_stall();
        return;
    }
    ep0_complete();
}

void eeprom_request_serve(const struct setup_packet* setup)
{
    if (setup->request != kEepromRequest || setup->index != 0
        || !eeprom_range_fits(setup->value, setup->length))
        ep0_stall();
    else if (setup->request_type == kVendorIn)
        serve_read(setup->value, setup->length);
    else if (setup->request_type == kVendorOut)
        serve_write(setup->value, setup->length);
    else
        ep0_stall();
}
