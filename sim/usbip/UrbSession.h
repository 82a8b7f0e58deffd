// SPDX-License-Identifier: MIT
// The URB commands of one import, from the import reply until the connection ends: control
// transfers go to the device, transfers on other endpoints are refused with a stall, unlinks
// are answered. Every field is checked before it is acted on (UsbipWire.h): a command that
// cannot be framed ends the session, one whose setup disagrees with its URB is answered
// kStatusInvalid, and a transfer the device throws on is answered kStatusProtocol while the
// session goes on.
#pragma once

#include "UsbipServer.h"

#include <chrono>

namespace usbip {

enum class SessionEnd {
    Closed,     // the client closed the connection, or a reply could not be sent
    Malformed,  // a command that cannot be framed, or one that did not come whole in time
    DeviceLeft, // the device left the bus (TransferStatus::NoDevice)
};

// `messageTime`: how long a command may take to arrive once its first byte has.
SessionEnd ServeUrbs(int socket, ExportedDevice& device, std::chrono::milliseconds messageTime);

} // namespace usbip
