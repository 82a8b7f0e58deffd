// SPDX-License-Identifier: MIT
// The rack behind the simulated QORVEL.dll: the boards of a rack setting, plugged into the
// simulated device library's rack, with their standing faults applied call by call.
#pragma once

#include "QORVEL.h"
#include "RackSetting.h"

#include <array>
#include <ostream>
#include <vector>

namespace simdll {

class SimulatedRack {
public:
    // Replaces whatever is on the simulated library's rack with the boards of `setting`.
    explicit SimulatedRack(const RackSetting& setting);

    // Called before each vendor request: arms the board's first standing fault that hits
    // `call` (and still has calls left), so that the request fails or comes back garbled.
    void ArmFault(std::uint32_t device, const VendorRequest& call);

    // One line per board, "index: " and the whole EEPROM as hex bytes, in index order.
    void WriteEeproms(std::ostream& out);

private:
    std::array<std::vector<StandingFault>, kDeviceCount> faults_;
    std::array<bool, kDeviceCount> headerWritten_{}; // VendorRequest::afterHeaderWrite, by board
};

} // namespace simdll
