// SPDX-License-Identifier: MIT
// Turns libusb results into the device library's status codes (board/DeviceStatus.h).
#pragma once

#include <cstdint>

namespace qorvel_usb {

// A libusb error e becomes -e; success (any result >= 0) becomes 0; a negative value that
// libusb does not define becomes kStatusOther.
std::uint32_t StatusFromLibusb(int result);

// The status of a control write that asked to send `requested` bytes and got `result` back
// from libusb: fewer bytes delivered than asked is kStatusShortWrite.
std::uint32_t WriteStatus(int result, std::uint32_t requested);

} // namespace qorvel_usb
