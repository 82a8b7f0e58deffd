// SPDX-License-Identifier: MIT
// The device library over the simulated boards as a program's backend: its four functions, the
// places it reports and its hot-plug events (the rack's plugs and unplugs). It has nothing to
// tell beyond its statuses. Rack slot n is "bus 0 port n+1": Linux numbers its buses from 1, so a
// simulated place never reads like a real one.
#pragma once

#include "Backend.h"
#include "SimDevices.h"

namespace qorvel_sim {

class SimBackend : public Backend {
public:
    // Over the library's own four functions, or over `transfers` that lead to the same rack (a
    // SimulatedRack's, with its faults and replugs).
    explicit SimBackend(DeviceLibrary transfers = Library()) : transfers_(transfers) {}

    DeviceLibrary Transfers() const override { return transfers_; }
    bool SaysWhereBoardsAre() const override { return true; }
    // 5 for an empty slot, 4 for an unplugged board.
    std::uint32_t Location(std::uint32_t device, std::string& location) const override;
    std::uint32_t VendorId(std::uint32_t device, std::uint32_t& vendorId) const override;
    std::unique_ptr<BoardEvents> StartEvents() const override { return StartBoardEvents(); }

private:
    DeviceLibrary transfers_;
};

} // namespace qorvel_sim
