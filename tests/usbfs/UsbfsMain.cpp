// SPDX-License-Identifier: MIT
// GoogleTest entry for the usbfs tests. umockdev's preload library must be loaded when the
// process starts, so the program re-executes itself with it when it is not; then the emulated
// bus is made before anything can start libusb, and the tests run with an offscreen
// QApplication.
#include "UsbfsTest.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";

bool preloadLoaded()
{
    return dlopen(kPreload, RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

bool preloadAsked()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, kPreload);
}

void prependTo(const char* variable, const std::string& value, char separator)
{
    const char* current = std::getenv(variable);
    const std::string joined = current && *current ? value + separator + current : value;
    setenv(variable, joined.c_str(), 1);
}

[[noreturn]] void reexecWithPreload(char** argv)
{
    prependTo("LD_PRELOAD", kPreload, ':');
    // ASan wants its runtime first among the loaded libraries, which the preload now is.
    prependTo("ASAN_OPTIONS", "verify_asan_link_order=0", ':');
    execv("/proc/self/exe", argv);
    std::perror("re-executing with umockdev's preload library");
    std::exit(EXIT_FAILURE);
}

} // namespace

int main(int argc, char** argv)
{
    if (!preloadLoaded()) {
        if (preloadAsked()) {
            std::fprintf(stderr, "%s is in LD_PRELOAD but was not loaded; is umockdev installed?\n", kPreload);
            return EXIT_FAILURE;
        }
        reexecWithPreload(argv);
    }
    // The preload sleeps after every emulated ioctl; the default timer slack makes each of
    // those sleeps tens of microseconds.
    prctl(PR_SET_TIMERSLACK, 1UL);
    usbfs::theBus();

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
