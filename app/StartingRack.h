// SPDX-License-Identifier: MIT
// The boards the demo starts with, so its windows show something at once: the rack described by
// the environment variable QORVEL_SIM_RACK, in the simulated QORVEL.dll's setting (RackSetting.h),
// else that setting's default, an old-style board at 0, a new-style one (not yet replugged) at 2
// and a corrupted one at 5.
#pragma once

#include "SimulatedRack.h"

#include <iosfwd>
#include <memory>

// The setting's boards on the process-wide rack, with its faults and replugs; what cannot be read
// in it is told on `problems`. Whatever else was on the rack is removed.
std::unique_ptr<rack::SimulatedRack> StartingRack(std::ostream& problems);
