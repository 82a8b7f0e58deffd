// SPDX-License-Identifier: MIT
// Endpoint 0: decoding of SETUP packets and the steps of a control transfer's data and
// status stages, in 64-byte packets.
#ifndef USB_CONTROL_H
#define USB_CONTROL_H

#include <stdbool.h>
#include <stdint.h>

struct setup_packet {
    uint8_t request_type;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

#define kRequestTypeDirectionIn 0x80

// Forgets SETUP state latched before this firmware ran, then lets the firmware answer EP0
// in place of the core without any disconnect.
void usb_control_take_over(void);

// Serves the SETUP packet that has arrived, if any. Call from the main loop.
void usb_control_poll(void);

// Waits until EP0BUF is the firmware's again. Returns false when a new SETUP has arrived
// meanwhile: the current transfer is then abandoned and EP0 belongs to the new one.
bool ep0_wait_buffer(void);

// Sends the `count` bytes placed in EP0BUF as the next IN packet.
void ep0_send(uint8_t count);

// Lets the host send the next OUT packet into EP0BUF; its byte count comes from
// ep0_received() once ep0_wait_buffer() has returned true.
void ep0_arm_out(void);
uint8_t ep0_received(void);

// Ends the transfer: lets the status stage complete, or refuses it with a STALL.
void ep0_complete(void);
void ep0_stall(void);

#endif
