// SPDX-License-Identifier: MIT
// How --watch waits between scans and learns that it is to end. The program waits in real time
// and ends on the platform's stop signals (StopSignals.h); a test paces the watch by its own
// script, so that no test sleeps.
#pragma once

#include <chrono>

class WatchPacing {
public:
    virtual ~WatchPacing() = default;
    virtual bool StopRequested() = 0;
    // Waits `period`, or less once a stop is requested.
    virtual void Pause(std::chrono::milliseconds period) = 0;
};
