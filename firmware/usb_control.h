// SPDX-License-Identifier: MIT
// Endpoint 0: the SETUP packet being served and the steps of a control transfer's data and
// status stages, in 64-byte packets.
#ifndef USB_CONTROL_H
#define USB_CONTROL_H

#include <stdint.h>

// As in SETUPDAT: the 16-bit fields little-endian, as SDCC stores them.
struct setup_packet {
    uint8_t request_type;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

extern struct setup_packet setup;

// Forgets SETUP state latched before this firmware ran, then lets the firmware answer EP0
// in place of the core without any disconnect.
void usb_control_take_over(void);

// Serves the SETUP packet that has arrived, if any. Call from the main loop.
void usb_control_poll(void);

// Waits until EP0BUF is the firmware's again. Returns 0 when a new SETUP has arrived
// meanwhile: the current transfer is then abandoned and EP0 belongs to the new one.
__bit ep0_wait_buffer(void);

// Sends the first `count` bytes of EP0BUF as the next IN packet, or arms EP0 for the next
// OUT packet with `count` 0 (its byte count is then in EP0BCL once ep0_wait_buffer() is true).
void ep0_arm(uint8_t count);

// Ends a transfer whose data stage is over: sends the first `count` bytes of EP0BUF, fewer
// if the host asked for fewer, none for 0, and lets the status stage complete.
void ep0_reply(uint8_t count);

// Refuses the transfer with a STALL.
void ep0_stall(void);

#endif
