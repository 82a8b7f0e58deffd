// SPDX-License-Identifier: MIT
// GoogleTest entry for the command line over emulated usbfs: the emulated bus is made before
// anything can start libusb; no toolkit, as in the command line itself.
#include "Preload.h"
#include "UsbfsTest.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    usbfs::RunWithPreload(argv);
    usbfs::TheBus();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
