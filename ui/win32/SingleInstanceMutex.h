// SPDX-License-Identifier: MIT
// One running copy of the Windows program per user session: the first copy owns a named
// mutex; a later copy finds it taken, raises the first copy's window and leaves.
#pragma once

#include <windows.h>

namespace win32ui {

class SingleInstanceMutex {
public:
    SingleInstanceMutex();
    ~SingleInstanceMutex();
    SingleInstanceMutex(const SingleInstanceMutex&) = delete;
    SingleInstanceMutex& operator=(const SingleInstanceMutex&) = delete;

    // True in the copy that made the mutex, and where none could be made at all (a copy that
    // cannot tell must not refuse to run).
    bool IsFirst() const { return first_; }

private:
    HANDLE mutex_;
    bool first_;
};

// From a later copy: shows and raises the first copy's window. False when there is none.
bool RaiseFirstCopy();

} // namespace win32ui
