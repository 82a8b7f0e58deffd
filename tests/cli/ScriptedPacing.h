// SPDX-License-Identifier: MIT
// Paces --watch by a script instead of the clock: the n-th pause between scans runs the n-th step
// (plugging, unplugging and replugging boards), and the pause after the last step asks the watch
// to stop. A test may ask it to stop at any moment, as Ctrl+C would.
#pragma once

#include "WatchPacing.h"

#include <functional>
#include <vector>

class ScriptedPacing : public WatchPacing {
public:
    explicit ScriptedPacing(std::vector<std::function<void()>> steps = {}) : steps_(std::move(steps)) {}

    bool StopRequested() override { return Stop; }
    void Pause(std::chrono::milliseconds period, BoardEvents*) override
    {
        Pauses.push_back(period);
        if (Pauses.size() > steps_.size())
            Stop = true;
        else
            steps_[Pauses.size() - 1]();
    }

    bool Stop = false;
    std::vector<std::chrono::milliseconds> Pauses; // the period asked for at each pause

private:
    std::vector<std::function<void()>> steps_;
};
