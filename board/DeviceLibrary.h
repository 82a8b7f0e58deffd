// SPDX-License-Identifier: MIT
// The device library as a value: its four functions in one table (the libusb library, the
// simulator, the maker's QORVEL.dll bound at run time). The four functions of QORVEL.h call the
// installed table.
#pragma once

#include "QORVEL.h"

struct DeviceLibrary {
    decltype(&::GetDevices) GetDevices = nullptr;
    decltype(&::QueryDeviceInfo) QueryDeviceInfo = nullptr;
    decltype(&::GenericVendorRead) GenericVendorRead = nullptr;
    decltype(&::GenericVendorWrite) GenericVendorWrite = nullptr;
};

// Makes `library` the one QORVEL.h's functions call, before a program scans or starts a thread
// that reaches the boards. Only InstallBackend (backend/Backend.h) calls it, and says why the
// table is process-wide. An entry left null answers as when no library is installed.
void InstallDeviceLibrary(const DeviceLibrary& library) noexcept;
