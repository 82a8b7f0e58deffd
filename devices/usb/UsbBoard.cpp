// SPDX-License-Identifier: MIT
#include "UsbBoard.h"

#include "DeviceFilter.h"

namespace qorvel_usb {

namespace {

constexpr int kMaxPortDepth = 7; // USB allows at most 7 tiers below the root

DeviceLocation LocationOf(libusb_device* device)
{
    std::uint8_t ports[kMaxPortDepth] = {};
    const int depth = libusb_get_port_numbers(device, ports, kMaxPortDepth);
    DeviceLocation location{libusb_get_bus_number(device), {}};
    if (depth > 0) {
        location.PortPath.assign(ports, ports + depth);
    } else {
        // Port numbers start at 1, so this stand-in cannot clash with a real path; such a
        // board loses its index when it re-enumerates.
        location.PortPath = {0, libusb_get_device_address(device)};
    }
    return location;
}

} // namespace

std::optional<UsbBoard> AsBoard(libusb_device* device)
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS)
        return std::nullopt;
    if (!IsBoardIdentity(descriptor.idVendor, descriptor.idProduct))
        return std::nullopt;
    return UsbBoard{device, descriptor, LocationOf(device)};
}

std::optional<UsbBoard> FindBoard(std::span<libusb_device* const> connected, const DeviceLocation& location)
{
    for (libusb_device* candidate : connected) {
        if (std::optional<UsbBoard> board = AsBoard(candidate); board && board->Location == location)
            return board;
    }
    return std::nullopt;
}

} // namespace qorvel_usb
