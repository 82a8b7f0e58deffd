// SPDX-License-Identifier: MIT
// A thread that runs posted tasks in order. The emulated bus uses it as its hub: a board that
// vanishes inside a transfer is noticed on umockdev's handler thread, which must not call the
// testbed itself.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace usbfs {

class TaskQueue {
public:
    TaskQueue();
    // Runs what is still queued, then stops.
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    void Post(std::function<void()> task);
    // Returns once every task posted before has run.
    void Drain();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace usbfs
