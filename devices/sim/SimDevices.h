// SPDX-License-Identifier: MIT
// The device library over the board simulator: its four functions (those of board/QORVEL.h)
// act on the boards of one process-wide rack. Library status codes are those of
// board/DeviceStatus.h: a STALL gives kStatusPipe, a timeout kStatusTimeout, an
// unplugged board kStatusNoDevice, an index without a board kStatusNotFound, a write the
// device took only part of kStatusShortWrite, a packet longer than asked kStatusOverflow,
// and something the simulator does not model kStatusOther (the record in the rack's log
// says what).
#pragma once

#include "BoardEvents.h"
#include "BoardRack.h"
#include "DeviceLibrary.h"

namespace rack {

// The rack the library works on; lock its Mutex() when another thread may call the library.
BoardRack& TheRack();

} // namespace rack

namespace qorvel_sim {

// The four functions, for the library's backend (SimBackend.h).
DeviceLibrary Library();

// Every plug, unplug, replug and removal on the rack from now on, as hot-plug events.
std::unique_ptr<BoardEvents> StartBoardEvents();

} // namespace qorvel_sim
