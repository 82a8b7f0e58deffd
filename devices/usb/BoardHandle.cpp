// SPDX-License-Identifier: MIT
#include "BoardHandle.h"

#include "DeviceStatus.h"
#include "UsbStatus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qorvel_usb {

namespace {

constexpr int kInterface = 0; // the boards' only interface

// Whether the kernel has let the board go while libusb still lists it. Its usbfs node then
// refuses to open with ENODEV, which libusb_open reports as a mere I/O error.
bool Departed(libusb_device* board)
{
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(board),
                  libusb_get_device_address(board));
    const int fd = ::open(node, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == ENODEV || errno == ENOENT;
}

} // namespace

std::uint32_t BoardHandle::Open(libusb_device* board)
{
    if (handle_ && libusb_get_device(handle_.get()) == board)
        return kStatusSuccess;
    handle_.reset();
    claimed_ = false;
    libusb_device_handle* opened = nullptr;
    const int result = libusb_open(board, &opened);
    if (result == LIBUSB_ERROR_IO && Departed(board))
        return kStatusNoDevice;
    if (result != LIBUSB_SUCCESS)
        return StatusFromLibusb(result);
    handle_.reset(opened);
    return kStatusSuccess;
}

std::uint32_t BoardHandle::Claim(bool forUpdate)
{
    if (claimed_)
        return kStatusSuccess;
    libusb_device_handle* handle = handle_.get();
    libusb_set_auto_detach_kernel_driver(handle, forUpdate ? 1 : 0);
    const int result = libusb_claim_interface(handle, kInterface);
    if (result == LIBUSB_SUCCESS) {
        claimed_ = true;
        return kStatusSuccess;
    }
    if (!forUpdate && result == LIBUSB_ERROR_BUSY && libusb_kernel_driver_active(handle, kInterface) == 1)
        return kStatusSuccess;
    return StatusFromLibusb(result);
}

void BoardHandle::Release()
{
    if (claimed_)
        libusb_release_interface(handle_.get(), kInterface);
    claimed_ = false;
}

int BoardHandle::Control(const Transfer& transfer, std::chrono::milliseconds timeout)
{
    const auto requestType =
        static_cast<std::uint8_t>(transfer.Direction | LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE);
    const VendorSetup& request = transfer.Request;
    const int result = libusb_control_transfer(
        handle_.get(), requestType, request.Request, request.Value, request.Index, transfer.Data,
        static_cast<std::uint16_t>(transfer.Length), static_cast<unsigned>(timeout.count()));
    // When a board is pulled mid-transfer the kernel cancels the transfer as it unbinds usbfs,
    // which libusb reports as an I/O error. By then the kernel has marked the device gone, and
    // asking for its driver (no bus traffic) says so.
    if (result == LIBUSB_ERROR_IO && libusb_kernel_driver_active(handle_.get(), kInterface) == LIBUSB_ERROR_NO_DEVICE)
        return LIBUSB_ERROR_NO_DEVICE;
    return result;
}

} // namespace qorvel_usb
