// SPDX-License-Identifier: MIT
// What every usbfs test shares: the process's one emulated bus, emptied before each test
// together with the device library's table of boards.
#pragma once

#include "EmulatedUsbBus.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace usbfs {

// Made by main() before libusb can start; lives until after the device library has gone.
EmulatedUsbBus& TheBus();

// The first call of a scan's probe and of an update, as the product makes them: the read of
// the controller byte (USBCS) and the write that holds the core in reset. Their status.
std::uint32_t ReadControllerByte(std::uint32_t device);
std::uint32_t HoldCore(std::uint32_t device);

class UsbfsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    EmulatedUsbBus& bus_ = TheBus();
};

} // namespace usbfs
