// SPDX-License-Identifier: MIT
// The test program reaches its boards through the libusb device library (over an emulated bus).
#include "BackendEnvironment.h"
#include "UsbBackend.h"

namespace {
[[maybe_unused]] const testing::Environment* const kInstalled = UseBackend(std::make_unique<qorvel_usb::UsbBackend>());
}
