// SPDX-License-Identifier: MIT
// An updater lock for tests: free, or held by another updater; counts what is taken and given.
#pragma once

#include "UpdaterLock.h"

class CountingLock : public UpdaterLock {
public:
    explicit CountingLock(bool free) : free_(free) {}
    bool TryTake() override
    {
        ++Tries;
        Held += free_ ? 1 : 0;
        return free_;
    }
    void Release() override { --Held; }

    int Tries = 0; // how often it was asked for
    int Held = 0;  // how many turns hold it now

private:
    bool free_;
};
