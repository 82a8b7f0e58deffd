// SPDX-License-Identifier: MIT
#include "UsbBackend.h"

#include "HotplugEvents.h"
#include "QorvelUsb.h"
#include "QorvelUsbLocation.h"
#include "UsbDeviceAdvice.h"

namespace qorvel_usb {

Backend UsbBackend()
{
    return {.Library = Library(),
            .Places = {QorvelUsbLocation, QorvelUsbVendorId},
            .Advice = std::make_shared<UsbDeviceAdvice>(),
            .Events = StartBoardEvents};
}

} // namespace qorvel_usb
