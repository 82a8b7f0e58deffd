// SPDX-License-Identifier: MIT
#include "ProbeTimeouts.h"

#include <algorithm>

namespace qorvel_usb {

void ProbeTimeouts::StartScan()
{
    budget_ = kScanBudget;
}

std::optional<ProbeTimeouts::Wait> ProbeTimeouts::WaitFor(const Board& board, Clock::time_point now) const
{
    if (const Silence* silence = SilenceOf(board); silence && now < silence->QuietUntil)
        return std::nullopt;
    return std::max(budget_, kShortestWait);
}

void ProbeTimeouts::TimedOut(const Board& board, Wait waited, Clock::time_point now)
{
    budget_ = std::max(budget_ - waited, Wait::zero());
    const Silence* const before = SilenceOf(board);
    const unsigned earlier = before ? before->Count : 0;
    std::chrono::seconds quiet = kFirstQuiet;
    for (unsigned doubled = 0; doubled < earlier && quiet < kLongestQuiet; ++doubled)
        quiet = std::min(quiet * 2, kLongestQuiet);
    silences_.at(board.Slot) = Silence{board.Address, earlier + 1, now + quiet};
}

void ProbeTimeouts::Forget(std::uint32_t slot)
{
    silences_.at(slot).reset();
}

const ProbeTimeouts::Silence* ProbeTimeouts::SilenceOf(const Board& board) const
{
    const std::optional<Silence>& silence = silences_.at(board.Slot);
    return silence && silence->Address == board.Address ? &*silence : nullptr;
}

} // namespace qorvel_usb
