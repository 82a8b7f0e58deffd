// SPDX-License-Identifier: MIT
#include "UsbfsTest.h"

#include "QORVEL.h"

namespace usbfs {

EmulatedUsbBus& theBus()
{
    static EmulatedUsbBus bus;
    return bus;
}

void UsbfsTest::SetUp()
{
    bus.clear();
    // The library forgets the boards of the test before only when it lists the bus again.
    ASSERT_EQ(GetDevices(), 0u);
}

void UsbfsTest::TearDown()
{
    bus.clear();
}

} // namespace usbfs
