// SPDX-License-Identifier: MIT
// The device library for real boards, over libusb-1.0 (its return cases: QorvelUsb.cpp).
#pragma once

#include "DeviceLibrary.h"

namespace qorvel_usb {

// The four functions, for the library's backend (UsbBackend.h).
DeviceLibrary Library();

} // namespace qorvel_usb
