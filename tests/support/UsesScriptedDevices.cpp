// SPDX-License-Identifier: MIT
// The test program's boards are the scripted ones.
#include "DeviceLibraryEnvironment.h"
#include "ScriptedDevices.h"

namespace {
[[maybe_unused]] const testing::Environment* const installed = UseDeviceLibrary(scripted::Library());
}
