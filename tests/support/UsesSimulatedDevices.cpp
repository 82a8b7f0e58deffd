// SPDX-License-Identifier: MIT
// The test program's boards are the simulated ones of the process-wide rack.
#include "DeviceLibraryEnvironment.h"
#include "SimDevices.h"

namespace {
[[maybe_unused]] const testing::Environment* const installed = UseDeviceLibrary(qorvel_sim::Library());
}
