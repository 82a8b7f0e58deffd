// SPDX-License-Identifier: MIT
// The libusb device library as a program's backend: its four functions, the places it reports,
// its advice (UsbDeviceAdvice.h) and its hot-plug events.
#pragma once

#include "Backend.h"

namespace qorvel_usb {

Backend UsbBackend();

} // namespace qorvel_usb
