// SPDX-License-Identifier: MIT
// One snapshot of libusb's device list, released (and its devices unreferenced) on scope exit.
#pragma once

#include <libusb.h>

#include <span>

namespace qorvel_usb {

class UsbDeviceList {
public:
    explicit UsbDeviceList(libusb_context* context)
    {
        const ssize_t count = libusb_get_device_list(context, &list_);
        count_ = count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    ~UsbDeviceList()
    {
        if (list_)
            libusb_free_device_list(list_, 1);
    }
    UsbDeviceList(const UsbDeviceList&) = delete;
    UsbDeviceList& operator=(const UsbDeviceList&) = delete;

    std::span<libusb_device* const> Devices() const { return {list_, count_}; }

private:
    libusb_device** list_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace qorvel_usb
