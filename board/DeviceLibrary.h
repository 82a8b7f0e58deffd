// SPDX-License-Identifier: MIT
// The device library as a value: its four functions in one table (the libusb library, the
// simulator, the maker's QORVEL.dll bound at run time). The four functions of QORVEL.h call the
// installed table.
#pragma once

#include "QORVEL.h"

struct DeviceLibrary {
    decltype(&GetDevices) getDevices = nullptr;
    decltype(&QueryDeviceInfo) queryDeviceInfo = nullptr;
    decltype(&GenericVendorRead) genericVendorRead = nullptr;
    decltype(&GenericVendorWrite) genericVendorWrite = nullptr;
};

// Makes `library` the one QORVEL.h's functions call. Programs install theirs by building the
// program from its backend (the updater's Program.h), before they scan or start a thread that
// reaches the boards. An entry left null answers as when no library is installed.
void InstallDeviceLibrary(const DeviceLibrary& library) noexcept;
