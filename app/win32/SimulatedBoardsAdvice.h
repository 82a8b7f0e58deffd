// SPDX-License-Identifier: MIT
// What the window says when the QORVEL.dll it loaded is the simulated one: every board it lists
// is simulated, and an update that "succeeds" has changed no real board.
#pragma once

#include "DeviceAdvice.h"

inline constexpr char kSimulatedBoardsNotice[] = "simulated boards: no real board is touched";

class SimulatedBoardsAdvice : public DeviceAdvice {
public:
    std::string Notice() override { return kSimulatedBoardsNotice; }
};
