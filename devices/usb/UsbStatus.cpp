// SPDX-License-Identifier: MIT
#include "UsbStatus.h"

#include "DeviceStatus.h"

#include <libusb.h>

namespace qorvel_usb {

std::uint32_t StatusFromLibusb(int result)
{
    if (result >= 0)
        return kStatusSuccess;
    // DeviceStatus numbers libusb's errors as their negation, so only the range needs checking.
    const bool definedByLibusb = result >= LIBUSB_ERROR_NOT_SUPPORTED || result == LIBUSB_ERROR_OTHER;
    return definedByLibusb ? static_cast<std::uint32_t>(-result) : kStatusOther;
}

std::uint32_t WriteStatus(int result, std::uint32_t requested)
{
    if (result < 0)
        return StatusFromLibusb(result);
    return static_cast<std::uint32_t>(result) < requested ? kStatusShortWrite : kStatusSuccess;
}

} // namespace qorvel_usb
