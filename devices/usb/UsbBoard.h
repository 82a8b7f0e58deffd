// SPDX-License-Identifier: MIT
// Finding the boards on the bus: which libusb devices are boards (DeviceFilter.h) and where each
// is plugged in. Reads descriptors and port numbers only; opens nothing.
#pragma once

#include "DeviceLocation.h"

#include <libusb.h>

#include <optional>
#include <span>

namespace qorvel_usb {

// A board as the bus shows it now: the libusb device, with the descriptor that names it a
// board and where it is plugged in.
struct UsbBoard {
    libusb_device* Device;
    libusb_device_descriptor Descriptor;
    DeviceLocation Location;
};

// `device` as a board, or nothing when its descriptor cannot be read or names no board.
std::optional<UsbBoard> AsBoard(libusb_device* device);

// The board plugged in at `location` among `connected`, or nothing when none is there.
std::optional<UsbBoard> FindBoard(std::span<libusb_device* const> connected, const DeviceLocation& location);

} // namespace qorvel_usb
