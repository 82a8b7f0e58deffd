// SPDX-License-Identifier: MIT
// Our helper firmware (RAMImage, what the program loads) in the form the rack takes, so
// simulated boards can come with it already running.
#pragma once

#include "FirmwareLoad.h"

namespace rack {

sim::FirmwareImage HelperFirmware();

} // namespace rack
