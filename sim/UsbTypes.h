// SPDX-License-Identifier: MIT
// What the host side of a simulated board exchanges: SETUP packets, transfer results and the
// identity a board enumerates with.
#pragma once

#include "usb_ch9.h"

#include <cstddef>
#include <cstdint>

namespace sim {

struct SetupPacket {
    std::uint8_t BmRequestType = 0;
    std::uint8_t BRequest = 0;
    std::uint16_t WValue = 0;
    std::uint16_t WIndex = 0;
    std::uint16_t WLength = 0;

    bool IsIn() const { return (BmRequestType & USB_DIR_IN) != 0; }
    bool IsStandard() const { return (BmRequestType & USB_TYPE_MASK) == USB_TYPE_STANDARD; }
    bool IsVendor() const { return (BmRequestType & USB_TYPE_MASK) == USB_TYPE_VENDOR; }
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
