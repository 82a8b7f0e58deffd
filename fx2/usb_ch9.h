/* SPDX-License-Identifier: MIT */
/* The parts of the USB 2.0 specification's chapter 9 (the device framework) that the FX2 and
 * its firmware meet on endpoint 0, served or refused: the fields of bmRequestType, the standard
 * request codes, feature selectors, descriptor types and lengths. Plain macros, so that SDCC and
 * the C++ compilers read the same values. */
#ifndef USB_CH9_H
#define USB_CH9_H

/* bmRequestType: direction, type and recipient. */
#define USB_DIR_IN 0x80
#define USB_TYPE_MASK 0x60
#define USB_TYPE_STANDARD 0x00
#define USB_TYPE_CLASS 0x20
#define USB_TYPE_VENDOR 0x40
#define USB_RECIP_MASK 0x1F
#define USB_RECIP_DEVICE 0x00
#define USB_RECIP_INTERFACE 0x01
#define USB_RECIP_ENDPOINT 0x02
#define USB_RECIP_OTHER 0x03

/* Standard requests (bRequest). */
#define USB_REQ_GET_STATUS 0x00
#define USB_REQ_CLEAR_FEATURE 0x01
#define USB_REQ_SET_FEATURE 0x03
#define USB_REQ_SET_ADDRESS 0x05
#define USB_REQ_GET_DESCRIPTOR 0x06
#define USB_REQ_SET_DESCRIPTOR 0x07
#define USB_REQ_GET_CONFIGURATION 0x08
#define USB_REQ_SET_CONFIGURATION 0x09
#define USB_REQ_GET_INTERFACE 0x0A
#define USB_REQ_SET_INTERFACE 0x0B
#define USB_REQ_SYNCH_FRAME 0x0C

/* Feature selectors. */
#define USB_FEATURE_ENDPOINT_HALT 0x00
#define USB_FEATURE_DEVICE_REMOTE_WAKEUP 0x01
#define USB_FEATURE_TEST_MODE 0x02

/* Descriptor types (the high byte of GET_DESCRIPTOR's wValue) and lengths. */
#define USB_DT_DEVICE 0x01
#define USB_DT_CONFIGURATION 0x02
#define USB_DT_STRING 0x03
#define USB_DT_INTERFACE 0x04
#define USB_DT_ENDPOINT 0x05
#define USB_DT_DEVICE_QUALIFIER 0x06
#define USB_DT_OTHER_SPEED_CONFIG 0x07
#define USB_DT_DEVICE_LENGTH 18
#define USB_DT_CONFIGURATION_LENGTH 9
#define USB_DT_INTERFACE_LENGTH 9
#define USB_DT_ENDPOINT_LENGTH 7
#define USB_DT_DEVICE_QUALIFIER_LENGTH 10

/* bmAttributes of an endpoint: its transfer type. */
#define USB_ENDPOINT_XFER_ISOC 0x01
#define USB_ENDPOINT_XFER_BULK 0x02
#define USB_ENDPOINT_XFER_INT 0x03

/* The direction bit of an endpoint address. */
#define USB_ENDPOINT_DIR_IN 0x80

/* bDeviceClass and bInterfaceClass of a vendor-specific function. */
#define USB_CLASS_VENDOR_SPEC 0xFF

#endif
