// SPDX-License-Identifier: MIT
// The device library as a value: its four functions in one table, which each program hands to
// the board code at start (the libusb library, the simulator, the maker's QORVEL.dll bound at
// run time). The four functions of QORVEL.h call the installed table.
#pragma once

#include "QORVEL.h"

struct DeviceLibrary {
    decltype(&GetDevices) getDevices = nullptr;
    decltype(&QueryDeviceInfo) queryDeviceInfo = nullptr;
    decltype(&GenericVendorRead) genericVendorRead = nullptr;
    decltype(&GenericVendorWrite) genericVendorWrite = nullptr;
};

// Makes `library` the one QORVEL.h's functions call. A program installs its library before it
// scans or starts a thread that reaches the boards. An entry left null answers as when no
// library is installed.
void InstallDeviceLibrary(const DeviceLibrary& library) noexcept;

// The table in use: all entries null before a library is installed.
const DeviceLibrary& InstalledDeviceLibrary() noexcept;
