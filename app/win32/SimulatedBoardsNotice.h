// SPDX-License-Identifier: MIT
// What the Windows programs say when the QORVEL.dll they loaded is the simulated one: every board
// it lists is simulated, and an update that "succeeds" has changed no real board.
#pragma once

inline constexpr char kSimulatedBoardsNotice[] = "simulated boards: no real board is touched";
