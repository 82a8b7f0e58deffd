// SPDX-License-Identifier: MIT
// The boards the demo starts with, so its windows show something at once.
#pragma once

#include "FirmwareLoad.h"

namespace rack {
class BoardRack;
}

// An old-style board at index 0, a new-style one (not yet replugged) at 2 and a corrupted one
// at 5; whatever else was on the rack is removed.
void PlugStartingBoards(rack::BoardRack& rack, const sim::FirmwareImage& helper);
