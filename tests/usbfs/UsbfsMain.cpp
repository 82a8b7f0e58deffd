// SPDX-License-Identifier: MIT
// GoogleTest entry for the usbfs tests: with umockdev's preload library loaded, the emulated
// bus is made before anything can start libusb, and the tests run with an offscreen
// QApplication.
#include "Preload.h"
#include "UsbfsTest.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    usbfs::RunWithPreload(argv);
    usbfs::TheBus();

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
