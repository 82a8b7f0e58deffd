// SPDX-License-Identifier: MIT
#include "BoardClock.h"

#include <algorithm>
#include <mutex>

namespace rack {

BoardClock::BoardClock(BoardRack& rack) : rack_(rack), thread_([this](std::stop_token stop) { run(stop); }) {}

void BoardClock::run(const std::stop_token& stop)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(kTick);
        const Clock::time_point now = Clock::now();
        const auto step = std::min<Clock::duration>(now - last, kLongestStep);
        last = now;
        std::lock_guard lock(rack_.mutex());
        rack_.runPluggedBoards(std::chrono::duration_cast<sim::SimDuration>(step));
    }
}

} // namespace rack
