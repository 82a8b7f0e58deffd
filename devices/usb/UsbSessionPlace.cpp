// SPDX-License-Identifier: MIT
#include "DeviceStatus.h"
#include "UsbDeviceList.h"
#include "UsbSession.h"

namespace qorvel_usb {

std::uint32_t UsbSession::place(std::uint32_t device, BoardPlace& place)
{
    if (!context_)
        return kStatusNotFound;
    const UsbDeviceList list(context_);
    libusb_device* board = nullptr;
    if (const std::uint32_t status = findBoard(list.devices(), device, board); status != kStatusSuccess)
        return status;
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(board, &descriptor) != LIBUSB_SUCCESS)
        return kStatusOther;
    place.location = *slots_.locationOf(device);
    place.vendorId = descriptor.idVendor;
    return kStatusSuccess;
}

} // namespace qorvel_usb
