// SPDX-License-Identifier: MIT
#include "RackBoard.h"

#include <mutex>

namespace boardserver {

sim::ControlResult RackBoard::Control(const sim::SetupPacket& setup, std::span<std::uint8_t> data)
{
    std::lock_guard lock(rack_.Mutex());
    if (faults_.UnplugAt && --*faults_.UnplugAt == 0) {
        faults_.UnplugAt.reset();
        rack_.Unplug(index_);
    }
    if (setup.IsVendor() && faults_.StalledRequests.contains(setup.bRequest) && rack_.Present(index_))
        return {sim::TransferStatus::Stall, 0};
    return rack_.Transfer(index_, setup, data);
}

} // namespace boardserver
