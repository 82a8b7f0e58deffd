// SPDX-License-Identifier: MIT
// What the host side of a simulated board exchanges: SETUP packets, transfer results and the
// identity a board enumerates with.
#pragma once

#include "usb_ch9.h"

#include <cstddef>
#include <cstdint>

namespace sim {

struct SetupPacket {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;

    bool IsIn() const { return (bmRequestType & USB_DIR_IN) != 0; }
    bool IsStandard() const { return (bmRequestType & USB_TYPE_MASK) == USB_TYPE_STANDARD; }
    bool IsVendor() const { return (bmRequestType & USB_TYPE_MASK) == USB_TYPE_VENDOR; }
};

enum class TransferStatus {
    Ok,
    Stall,    // the device ended the transfer with a STALL handshake
    Timeout,  // the device did not finish the transfer in time
    NoDevice, // the board is unplugged or without power
    Overflow, // the device sent a packet longer than what was left to read
};

struct ControlResult {
    TransferStatus Status = TransferStatus::Ok;
    std::size_t Transferred = 0; // data-stage bytes moved, in either direction
};

struct UsbIds {
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::uint16_t DeviceId = 0;
};

} // namespace sim
