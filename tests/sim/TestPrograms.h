// SPDX-License-Identifier: MIT
// The simulator's test programs (programs/*.c, built with SDCC) as firmware images a test loads
// into a board.
#pragma once

#include "FirmwareLoad.h"

#include <string_view>

namespace sim {

// The program built from programs/<name>.c, read from the build's Intel HEX file; throws when
// that file is missing or damaged.
FirmwareImage TestProgram(std::string_view name);

} // namespace sim
