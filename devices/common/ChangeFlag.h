// SPDX-License-Identifier: MIT
// The "something changed" behind a library's BoardEvents: any thread raises it (a hot-plug
// callback, a simulated plug) and does nothing more there; the one waiting thread takes it and
// does the work (a scan) in its own time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class ChangeFlag {
public:
    void Raise();
    // Forgets a raise no one has taken yet.
    void Lower();
    // Takes the flag: true when it was raised since it was last taken or lowered.
    bool WaitForChange(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable raised_;
    bool up_ = false;
};
