// SPDX-License-Identifier: MIT
// The kernel's hot-plug events for KV-4810 boards, through libusb (udev, or the kernel's netlink
// events): a libusb context of its own, apart from the device library's one session, with a
// thread that runs libusb's event handling for it. The callback only raises a ChangeFlag; every
// request to a board stays with the scan that follows, on the waiting thread.
#pragma once

#include "BoardEvents.h"

#include <memory>

namespace qorvel_usb {

// Null when libusb has no hot-plug support here or cannot start.
std::unique_ptr<BoardEvents> StartBoardEvents();

} // namespace qorvel_usb
