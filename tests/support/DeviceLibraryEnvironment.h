// SPDX-License-Identifier: MIT
// Test programs choose their device library at start, as the programs do: each Uses*Devices
// source, linked into a test program, installs one before the first test.
#pragma once

#include "Backend.h"

#include <gtest/gtest.h>

class DeviceLibraryEnvironment : public testing::Environment {
public:
    explicit DeviceLibraryEnvironment(DeviceLibrary library) : library_(library) {}
    void SetUp() override { InstallBackend({.Library = library_}); }

private:
    DeviceLibrary library_;
};

// Registers the environment; for a namespace-scope constant, so that it happens before main.
inline const testing::Environment* UseDeviceLibrary(DeviceLibrary library)
{
    return testing::AddGlobalTestEnvironment(new DeviceLibraryEnvironment(library));
}
