// SPDX-License-Identifier: MIT
#include "SingleInstanceMutex.h"

#include "ControlIds.h"
#include "SingleInstance.h"

#include <string>

namespace win32ui {

namespace {

// In the session's namespace: each user logged on runs a copy of their own.
std::string MutexName()
{
    return std::string("Local\\") + window::kInstanceName;
}

} // namespace

SingleInstanceMutex::SingleInstanceMutex()
    : mutex_(CreateMutexA(nullptr, FALSE, MutexName().c_str())), first_(GetLastError() != ERROR_ALREADY_EXISTS)
{
}

SingleInstanceMutex::~SingleInstanceMutex()
{
    if (mutex_ != nullptr)
        CloseHandle(mutex_);
}

bool RaiseFirstCopy()
{
    const HWND first = FindWindowW(kMainWindowClass, kMainWindowTitle);
    if (first == nullptr)
        return false;
    ShowWindow(first, IsIconic(first) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(first);
    return true;
}

} // namespace win32ui
