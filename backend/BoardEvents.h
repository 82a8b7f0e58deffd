// SPDX-License-Identifier: MIT
// Boards arriving and leaving, as a device library hears of them between scans (the kernel's
// hot-plug events, the simulator's plugs), so that a program can scan at once instead of at its
// next poll. A library without such events (the maker's QORVEL.dll, a libusb without hot-plug
// support) offers none (Backend::StartEvents), and the program polls.
#pragma once

#include <chrono>

class BoardEvents {
public:
    virtual ~BoardEvents() = default;
    // Waits at most `timeout` for a device to arrive or leave; true when one did since the last
    // call. A device that is no board may wake it too: the scan that follows tells.
    virtual bool WaitForChange(std::chrono::milliseconds timeout) = 0;
};
