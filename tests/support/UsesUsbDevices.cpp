// SPDX-License-Identifier: MIT
// The test program reaches its boards through the libusb device library (over an emulated bus).
#include "DeviceLibraryEnvironment.h"
#include "QorvelUsb.h"

namespace {
[[maybe_unused]] const testing::Environment* const installed = UseDeviceLibrary(qorvel_usb::Library());
}
