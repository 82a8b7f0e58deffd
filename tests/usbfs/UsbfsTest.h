// SPDX-License-Identifier: MIT
// What every usbfs test shares: the process's one emulated bus, emptied before each test
// together with the device library's table of boards.
#pragma once

#include "EmulatedUsbBus.h"

#include <gtest/gtest.h>

namespace usbfs {

// Made by main() before libusb can start; lives until after the device library has gone.
EmulatedUsbBus& theBus();

class UsbfsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    EmulatedUsbBus& bus = theBus();
};

} // namespace usbfs
