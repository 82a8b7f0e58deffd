// SPDX-License-Identifier: MIT
#include "ChangeFlag.h"

void ChangeFlag::Raise()
{
    {
        const std::lock_guard lock(mutex_);
        up_ = true;
    }
    raised_.notify_all();
}

void ChangeFlag::Lower()
{
    const std::lock_guard lock(mutex_);
    up_ = false;
}

bool ChangeFlag::WaitForChange(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    const bool raised = raised_.wait_for(lock, timeout, [this] { return up_; });
    up_ = false;
    return raised;
}
