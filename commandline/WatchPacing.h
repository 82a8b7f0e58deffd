// SPDX-License-Identifier: MIT
// How --watch waits between scans and learns that it is to end. The program waits in real time,
// scans as soon as the device library tells of a board arriving or leaving, and ends on the
// platform's stop signals (StopSignals.h); a test paces the watch by its own script, so that no
// test sleeps.
#pragma once

#include <chrono>

class BoardEvents;

// How often --watch scans where the device library tells nothing of boards arriving and leaving
// (the maker's QORVEL.dll, a libusb without hot-plug support). An unchanged scan of 32 boards
// costs about 0.3 ms of CPU (scan_unchanged_ms in scripts/bench): at this period an idle station
// with 32 boards takes about 0.6 % of one core (watch_idle_cpu_percent), below 1 %. With events
// the watch scans every kScanPeriod, as the window does, to catch what no event told.
inline constexpr std::chrono::milliseconds kQuickScanPeriod{100};

class WatchPacing {
public:
    virtual ~WatchPacing() = default;
    virtual bool StopRequested() = 0;
    // Waits `period`, or less once a stop is requested or `events` (null: none) tell of a
    // change.
    virtual void Pause(std::chrono::milliseconds period, BoardEvents* events) = 0;
};
