// SPDX-License-Identifier: MIT
// The boards of a rack setting (RackSetting.h) on the simulated device library's rack, with their
// standing faults applied call by call and their replugs made: what the simulated QORVEL.dll and
// the demo both run on.
#pragma once

#include "DeviceLibrary.h"
#include "FirmwareLoad.h"
#include "QORVEL.h"
#include "RackSetting.h"

#include <array>
#include <ostream>
#include <vector>

namespace rack {

class BoardRack;

// Replaces whatever is on `boards` with the boards of `setting` (without their faults and replugs,
// which a SimulatedRack applies).
void PlugBoards(const RackSetting& setting, BoardRack& boards, const sim::FirmwareImage& helper);

class SimulatedRack {
public:
    // Replaces whatever is on the simulated library's rack with the boards of `setting`.
    explicit SimulatedRack(const RackSetting& setting);

    // Called before each vendor request: arms the board's first standing fault that hits
    // `call` (and still has calls left), so that the request fails or comes back garbled.
    void ArmFault(std::uint32_t device, const VendorRequest& call);
    // Called before each look at the boards: replugs each board set to be replugged that a header
    // write reached since it was last loaded.
    void ReplugWrittenBoards();

    // One line per board, "index: " and the whole EEPROM as hex bytes, in index order.
    void WriteEeproms(std::ostream& out);

    // The simulated device library with this rack's faults and replugs; for one SimulatedRack at a
    // time in a process, which must outlive the library's use.
    DeviceLibrary Library();

private:
    std::array<std::vector<StandingFault>, kDeviceCount> faults_;
    std::array<bool, kDeviceCount> replugs_{};
    std::array<bool, kDeviceCount> headerWritten_{}; // VendorRequest::AfterHeaderWrite, by board
};

} // namespace rack
