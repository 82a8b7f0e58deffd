// SPDX-License-Identifier: MIT
#include "SingleInstanceMutex.h"

#include "ControlIds.h"
#include "SingleInstance.h"

#include <string>

namespace win32ui {

namespace {

// A mutex another user made is there all the same, though theirs to open.
bool Taken(HANDLE mutex)
{
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || (mutex == nullptr && error == ERROR_ACCESS_DENIED);
}

HANDLE Create(const char* scope)
{
    return CreateMutexA(nullptr, FALSE, (std::string(scope) + window::kInstanceName).c_str());
}

} // namespace

// The session's mutex first: a copy that finds the machine's taken then knows the earlier copy
// runs in another session, never one of its own that has not made the machine's yet.
SingleInstanceMutex::SingleInstanceMutex()
    : session_(Create("Local\\")), sessionTaken_(Taken(session_)), machine_(Create("Global\\")),
      machineTaken_(Taken(machine_)),
      earlier_(sessionTaken_ ? EarlierCopy::ThisSession
                             : (machineTaken_ ? EarlierCopy::OtherSession : EarlierCopy::None))
{
}

SingleInstanceMutex::~SingleInstanceMutex()
{
    if (machine_ != nullptr)
        CloseHandle(machine_);
    if (session_ != nullptr)
        CloseHandle(session_);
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
