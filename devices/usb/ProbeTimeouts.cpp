// SPDX-License-Identifier: MIT
#include "ProbeTimeouts.h"

#include <algorithm>

namespace qorvel_usb {

void ProbeTimeouts::startScan()
{
    budget_ = kScanBudget;
}

std::optional<ProbeTimeouts::Wait> ProbeTimeouts::waitFor(const Board& board, Clock::time_point now) const
{
    if (const Silence* silence = silenceOf(board); silence && now < silence->quietUntil)
        return std::nullopt;
    return std::max(budget_, kShortestWait);
}

void ProbeTimeouts::timedOut(const Board& board, Wait waited, Clock::time_point now)
{
    budget_ = std::max(budget_ - waited, Wait::zero());
    const Silence* const before = silenceOf(board);
    const unsigned earlier = before ? before->count : 0;
    std::chrono::seconds quiet = kFirstQuiet;
    for (unsigned doubled = 0; doubled < earlier && quiet < kLongestQuiet; ++doubled)
        quiet = std::min(quiet * 2, kLongestQuiet);
    silences_.at(board.slot) = Silence{board.address, earlier + 1, now + quiet};
}

void ProbeTimeouts::forget(std::uint32_t slot)
{
    silences_.at(slot).reset();
}

const ProbeTimeouts::Silence* ProbeTimeouts::silenceOf(const Board& board) const
{
    const std::optional<Silence>& silence = silences_.at(board.slot);
    return silence && silence->address == board.address ? &*silence : nullptr;
}

} // namespace qorvel_usb
