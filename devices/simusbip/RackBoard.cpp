// SPDX-License-Identifier: MIT
#include "RackBoard.h"

#include <mutex>

namespace boardserver {

sim::ControlResult RackBoard::control(const sim::SetupPacket& setup, std::span<std::uint8_t> data)
{
    std::lock_guard lock(rack_.mutex());
    if (faults_.unplugAt && --*faults_.unplugAt == 0) {
        faults_.unplugAt.reset();
        rack_.unplug(index_);
    }
    if (setup.isVendor() && faults_.stalledRequests.contains(setup.bRequest) && rack_.present(index_))
        return {sim::TransferStatus::Stall, 0};
    return rack_.transfer(index_, setup, data);
}

} // namespace boardserver
