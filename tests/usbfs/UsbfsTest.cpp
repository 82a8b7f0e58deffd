// SPDX-License-Identifier: MIT
#include "UsbfsTest.h"

#include "BoardIds.h"
#include "QORVEL.h"

namespace usbfs {

EmulatedUsbBus& TheBus()
{
    static EmulatedUsbBus bus;
    return bus;
}

std::uint32_t ReadControllerByte(std::uint32_t device)
{
    std::uint8_t controllerByte = 0;
    std::int32_t length = 1;
    return GenericVendorRead(device, FX2_REQ_RAM, fx2::reg::USBCS, 0, &length, &controllerByte);
}

std::uint32_t HoldCore(std::uint32_t device)
{
    const std::uint8_t hold = fx2::reg::CPUCS_8051RES;
    return GenericVendorWrite(device, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1, &hold);
}

void UsbfsTest::SetUp()
{
    bus_.Clear();
    // The library forgets the boards of the test before only when it lists the bus again.
    ASSERT_EQ(GetDevices(), 0u);
}

void UsbfsTest::TearDown()
{
    bus_.Clear();
}

} // namespace usbfs
