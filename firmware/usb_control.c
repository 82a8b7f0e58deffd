// SPDX-License-Identifier: MIT
// Endpoint 0 served by polling USBIRQ.SUDAV in the main loop, with interrupts left off.
// Polling suits a firmware that does one thing at a time: EEPROM work takes milliseconds
// (5 ms per write piece), and while it runs the data-stage waits watch USBIRQ themselves,
// so a SETUP that replaces the current one is noticed as soon as an ISR could have.
// HSNAK is cleared only once EP0BUF has been consumed, so a new transfer can never
// overwrite data not yet used.
#include "usb_control.h"

#include "eeprom_request.h"
#include "fx2regs.h"
#include "usb_standard.h"

#define kRequestTypeMask 0x60
#define kRequestTypeStandard 0x00
#define kRequestTypeVendor 0x40
#define kNewSetup (USBIRQ_SUDAV | USBIRQ_SUTOK)

void usb_control_take_over(void)
{
    // Read-modify-write keeps DISCON at 0: the host keeps the enumeration it made.
    USBCS |= USBCS_RENUM;
    // The 0xA0 request that released the core left a SETUP flagged; it is not ours.
    EXIF &= (uint8_t)~EXIF_USBINT;
    USBIRQ = kNewSetup;
    // Whether USBIRQ latches without its enable bit is not settled in what we could read
    // (UNCONFIRMED); the enable covers both readings and raises no interrupt, since EUSB
    // and EA stay 0.
    USBIE = USBIRQ_SUDAV;
}

static uint16_t setup_word(uint8_t low)
{
    return (uint16_t)(SETUPDAT[low] | (SETUPDAT[low + 1] << 8));
}

void usb_control_poll(void)
{
    struct setup_packet setup;

    if (!(USBIRQ & USBIRQ_SUDAV))
        return;
    USBIRQ = kNewSetup;
    setup.request_type = SETUPDAT[0];
    setup.request = SETUPDAT[1];
    setup.value = setup_word(2);
    setup.index = setup_word(4);
    setup.length = setup_word(6);

    switch (setup.request_type & kRequestTypeMask) {
    case kRequestTypeStandard:
        usb_standard_serve(&setup);
        break;
    case kRequestTypeVendor:
        eeprom_request_serve(&setup);
        break;
    default:
        ep0_stall();
        break;
    }
}

bool ep0_wait_buffer(void)
{
    while (EP0CS & EP0CS_BUSY) {
        if (USBIRQ & kNewSetup)
            return false;
    }
    // A SETUP token also frees the buffer, so it is checked once more.
    return !(USBIRQ & kNewSetup);
}

void ep0_send(uint8_t count)
{
    EP0BCH = 0;
    __asm__("nop\n nop\n nop");  // synchronisation delay between byte-count writes
    EP0BCL = count;
}

void ep0_arm_out(void)
{
    EP0BCH = 0;
    __asm__("nop\n nop\n nop");
    EP0BCL = 0;
}

uint8_t ep0_received(void)
{
    return EP0BCL;
}

// EP0CS is written whole, never read-modify-written: HSNAK is cleared by writing 1.
void ep0_complete(void)
{
    EP0CS = EP0CS_HSNAK;
}

void ep0_stall(void)
{
    EP0CS = EP0CS_STALL | EP0CS_HSNAK;
}
