// SPDX-License-Identifier: MIT
// The test program's boards are the simulated ones of the process-wide rack.
#include "BackendEnvironment.h"
#include "SimBackend.h"

namespace {
[[maybe_unused]] const testing::Environment* const kInstalled = UseBackend(std::make_unique<qorvel_sim::SimBackend>());
}
