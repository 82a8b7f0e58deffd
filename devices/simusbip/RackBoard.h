// SPDX-License-Identifier: MIT
// One slot of the rack as a device the USB/IP server exports, with the faults a test sets on
// what reaches it through the kernel.
#pragma once

#include "BoardRack.h"
#include "UsbipServer.h"

#include <cstdint>
#include <optional>
#include <set>

namespace boardserver {

struct TransferFaults {
    // The board is unplugged as this many more transfers reach it (1: the next one).
    std::optional<unsigned> UnplugAt;
    // Vendor requests the board answers with a stall.
    std::set<std::uint8_t> StalledRequests;
};

class RackBoard final : public usbip::ExportedDevice {
public:
    // `faults` is read and changed under the rack's mutex.
    RackBoard(rack::BoardRack& rack, unsigned index, TransferFaults& faults)
        : rack_(rack), index_(index), faults_(faults)
    {
    }

    sim::ControlResult Control(const sim::SetupPacket& setup, std::span<std::uint8_t> data) override;

private:
    rack::BoardRack& rack_;
    unsigned index_;
    TransferFaults& faults_;
};

} // namespace boardserver
