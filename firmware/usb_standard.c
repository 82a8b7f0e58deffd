// SPDX-License-Identifier: MIT
// Standard requests on EP0 (USB 2.0 chapter 9), each answered at once without waiting on
// anything but EP0 itself. What this device does not have (strings, endpoints besides EP0,
// remote wake-up, other configurations or alternate settings) is refused with a STALL.
// SET_ADDRESS is served by the core and never arrives here.
#include "usb_standard.h"

#include "fx2regs.h"

#define kGetStatus 0x00
#define kClearFeature 0x01
#define kSetFeature 0x03
#define kGetDescriptor 0x06
#define kGetConfiguration 0x08
#define kSetConfiguration 0x09
#define kGetInterface 0x0A
#define kSetInterface 0x0B

#define kRecipientMask 0x1F
#define kRecipientDevice 0x00
#define kRecipientInterface 0x01
#define kRecipientEndpoint 0x02

#define kDescriptorDevice 0x01
#define kDescriptorConfiguration 0x02
#define kDescriptorInterface 0x04
#define kFeatureEndpointHalt 0x00
#define kEndpointDirectionMask 0x80
#define kOurConfiguration 1

#define kDeviceDescriptorLength 18
#define kIdentityOffset 8  // idVendor, idProduct, bcdDevice: three little-endian words
#define kIdentityLength 6

static const __code uint8_t device_descriptor[kDeviceDescriptorLength] = {
    kDeviceDescriptorLength, kDescriptorDevice,
    0x00, 0x02,          // USB 2.0
    0xFF, 0xFF, 0xFF,    // vendor class, like the core's own device
    EP0BUF_SIZE,         // bMaxPacketSize0
    0, 0, 0, 0, 0, 0,    // the identity, put in when sent
    0, 0, 0,             // no strings
    1,                   // one configuration
};

#define kConfigurationLength 18

static const __code uint8_t configuration_descriptor[kConfigurationLength] = {
    9, kDescriptorConfiguration,
    kConfigurationLength, 0,
    1,                   // one interface
    kOurConfiguration,
    0,                   // no string
    0x80,                // bus-powered, no remote wake-up
    50,                  // 100 mA
    9, kDescriptorInterface,
    0, 0,                // interface 0, alternate setting 0
    0,                   // no endpoints besides EP0
    0xFF, 0xFF, 0xFF,
    0,
};

static uint8_t identity[kIdentityLength];

// The host configured the core's device before it loaded this firmware, and no register
// tells which configuration it chose; 1 is the only one the device offers.
static uint8_t configuration = kOurConfiguration;

void usb_standard_set_identity(uint16_t vendor_id, uint16_t product_id, uint16_t device_release)
{
    identity[0] = (uint8_t)vendor_id;
    identity[1] = (uint8_t)(vendor_id >> 8);
    identity[2] = (uint8_t)product_id;
    identity[3] = (uint8_t)(product_id >> 8);
    identity[4] = (uint8_t)device_release;
    identity[5] = (uint8_t)(device_release >> 8);
}

// Sends the first `count` bytes of EP0BUF, or fewer when the host asked for fewer.
static void reply(uint8_t count, uint16_t asked)
{
    ep0_send(asked < count ? (uint8_t)asked : count);
    ep0_complete();
}

static void reply_byte(uint8_t value, uint8_t count, uint16_t asked)
{
    EP0BUF[0] = value;
    EP0BUF[1] = 0;
    reply(count, asked);
}

static void copy_to_ep0(const __code uint8_t* source, uint8_t count)
{
    uint8_t i;
    for (i = 0; i < count; ++i)
        EP0BUF[i] = source[i];
}

static void serve_get_descriptor(const struct setup_packet* setup)
{
    uint8_t i;
    switch ((uint8_t)(setup->value >> 8)) {
    case kDescriptorDevice:
        copy_to_ep0(device_descriptor, kDeviceDescriptorLength);
        for (i = 0; i < kIdentityLength; ++i)
            EP0BUF[kIdentityOffset + i] = identity[i];
        reply(kDeviceDescriptorLength, setup->length);
        break;
    case kDescriptorConfiguration:
        copy_to_ep0(configuration_descriptor, kConfigurationLength);
        reply(kConfigurationLength, setup->length);
        break;
    default:
        ep0_stall();
        break;
    }
}

static bool names_endpoint_zero(uint16_t endpoint)
{
    return (endpoint & ~kEndpointDirectionMask) == 0;
}

// GET_STATUS: no self power, no remote wake-up, and EP0's halt never outlives a transfer,
// so every status this device has reads 0.
static void serve_get_status(const struct setup_packet* setup)
{
    switch (setup->request_type & kRecipientMask) {
    case kRecipientDevice:
        reply_byte(0, 2, setup->length);
        break;
    case kRecipientInterface:
        if (setup->index == 0)
            reply_byte(0, 2, setup->length);
        else
            ep0_stall();
        break;
    case kRecipientEndpoint:
        if (names_endpoint_zero(setup->index))
            reply_byte(0, 2, setup->length);
        else
            ep0_stall();
        break;
    default:
        ep0_stall();
        break;
    }
}

// Only ENDPOINT_HALT on EP0 is accepted, as a no-op: EP0 clears its own STALL.
static void serve_feature(const struct setup_packet* setup)
{
    if ((setup->request_type & kRecipientMask) == kRecipientEndpoint
        && setup->value == kFeatureEndpointHalt && names_endpoint_zero(setup->index))
        ep0_complete();
    else
        ep0_stall();
}

static void serve_set_configuration(const struct setup_packet* setup)
{
    if (setup->value > kOurConfiguration) {
        ep0_stall();
        return;
    }
    configuration = (uint8_t)setup->value;
    ep0_complete();
}

static void serve_interface(const struct setup_packet* setup)
{
    if (setup->index != 0)
        ep0_stall();
    else if (setup->request == kGetInterface)
        reply_byte(0, 1, setup->length);
    else if (setup->value == 0)
        ep0_complete();
    else
        ep0_stall();
}

// Every supported request that reads starts with GET; the others carry no data stage.
static bool direction_fits(const struct setup_packet* setup)
{
    bool wants_data = (setup->request_type & kRequestTypeDirectionIn) != 0;
    switch (setup->request) {
    case kGetStatus:
    case kGetDescriptor:
    case kGetConfiguration:
    case kGetInterface:
        return wants_data;
    default:
        return !wants_data;
    }
}

void usb_standard_serve(const struct setup_packet* setup)
{
    if (!direction_fits(setup)) {
        ep0_stall();
        return;
    }
    switch (setup->request) {
    case kGetStatus:
        serve_get_status(setup);
        break;
    case kClearFeature:
    case kSetFeature:
        serve_feature(setup);
        break;
    case kGetDescriptor:
        serve_get_descriptor(setup);
        break;
    case kGetConfiguration:
        reply_byte(configuration, 1, setup->length);
        break;
    case kSetConfiguration:
        serve_set_configuration(setup);
        break;
    case kGetInterface:
    case kSetInterface:
        serve_interface(setup);
        break;
    default:
        ep0_stall();
        break;
    }
}
