// SPDX-License-Identifier: MIT
// The test program's boards are the scripted ones.
#include "BackendEnvironment.h"
#include "ScriptedDevices.h"
#include "TestBackend.h"

namespace {
[[maybe_unused]] const testing::Environment* const kInstalled =
    UseBackend(std::make_unique<TestBackend>(scripted::Library()));
}
