/* SPDX-License-Identifier: MIT */
/* Compiled by SDCC to show that the generated register header, the chip's other facts and the
 * protocol header can be read together, and that the controller-byte bit is not one the register
 * map names. */
#include "fx2_boot.h"
#include "fx2regs.h"
#include "helper_protocol.h"
#include "usb_ch9.h"

_Static_assert((HELPER_USBCS_EEPROM_BIT & (USBCS_HSM | USBCS_DISCON | USBCS_NOSYNSOF | USBCS_RENUM | USBCS_SIGRSUME)) ==
                   0,
               "the controller-byte bit must be one the manual leaves unnamed");

uint8_t controller_byte_has_eeprom(void)
{
    return (USBCS & HELPER_USBCS_EEPROM_BIT) != 0;
}
