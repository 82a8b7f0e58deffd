// SPDX-License-Identifier: MIT
// Real time for a rack's boards: a chip runs whether or not the host talks to it, so a firmware
// that renumerates by itself after a load, or times something, must not wait for the next
// request. Every tick each plugged, powered board runs on by the real time since the last tick
// (at most kLongestStep, so that a machine that stalled does not make one board run for
// seconds under the rack's lock). A core that only waits for the bus costs next to nothing
// (sim::Fx2Chip), so an idle rack stays cheap. A firmware refusal stops its own board only.
#pragma once

#include "BoardRack.h"

#include <chrono>
#include <thread>

namespace rack {

class BoardClock {
public:
    static constexpr std::chrono::milliseconds kTick{10};
    static constexpr std::chrono::milliseconds kLongestStep{100};

    explicit BoardClock(BoardRack& rack);
    // Stops the clock; the boards keep the time they reached.
    ~BoardClock() = default;
    BoardClock(const BoardClock&) = delete;
    BoardClock& operator=(const BoardClock&) = delete;

private:
    void Run(const std::stop_token& stop);

    BoardRack& rack_;
    std::jthread thread_;
};

} // namespace rack
