// SPDX-License-Identifier: MIT
// Simulated time. The unit is one period of the 48 MHz clock, the fastest the FX2's CPU runs
// at, so that a machine cycle (4 clocks) is a whole number of units at every clock setting.
#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace sim {

using SimDuration = std::chrono::duration<std::uint64_t, std::ratio<1, 48'000'000>>;
// Time since the board was made; it keeps running across power cycles.
using SimTime = SimDuration;

} // namespace sim
