// SPDX-License-Identifier: MIT
#include "BoardClock.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

namespace rack {

BoardClock::BoardClock(BoardRack& rack) : rack_(rack), thread_([this](std::stop_token stop) { Run(stop); }) {}

void BoardClock::Run(const std::stop_token& stop)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(kTick);
        const Clock::time_point now = Clock::now();
        const auto step = std::min<Clock::duration>(now - last, kLongestStep);
        last = now;
        std::lock_guard lock(rack_.Mutex());
        // The edge of the clock's thread: a tick that fails is lost, the clock goes on.
        try {
            rack_.RunPluggedBoards(std::chrono::duration_cast<sim::SimDuration>(step));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "board clock: %s\n", error.what());
        }
    }
}

} // namespace rack
