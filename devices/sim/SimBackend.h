// SPDX-License-Identifier: MIT
// The device library over the simulated boards as a program's backend: its four functions, the
// places it reports and its hot-plug events (the rack's plugs and unplugs). It has nothing to
// tell beyond its statuses.
#pragma once

#include "Backend.h"

namespace qorvel_sim {

Backend SimBackend();

} // namespace qorvel_sim
