// SPDX-License-Identifier: MIT
// The boards this window wrote and verified. Until its replug such a board still reports the
// identity it came up with, and the scan classifies it by that (an old-style board whose
// controller byte says there is no EEPROM to ask stays old-style): listed so, it would be chosen
// and written again while the boards still waiting for their update were passed over. Their
// EEPROMs hold the new identity, which is what the new-style class stands for, so they are listed
// under it for as long as each stays connected where it was written: a board that left the list,
// or that the device library now places elsewhere, may be another one. Kept in memory only.
#pragma once

#include "Backend.h"
#include "ScanBoards.h"

#include <cstdint>
#include <map>
#include <string>

namespace window {

class UpdatedBoards {
public:
    // The board at `device`, plugged in at `location` (empty where the library cannot say), now
    // holds the new identity.
    void Remember(std::uint32_t device, std::string location);
    // Its EEPROM may hold anything now: another update of it did not get through.
    void Forget(std::uint32_t device);
    // Forgets every board that is not in `listed` (a device mask) or that `backend` puts elsewhere.
    void KeepThoseStillAt(std::uint32_t listed, const Backend& backend);
    // `masks` with each remembered board moved to NewMask.
    BoardMasks ListedAsNew(BoardMasks masks) const;

private:
    std::map<std::uint32_t, std::string> locations_; // by device index
};

} // namespace window
