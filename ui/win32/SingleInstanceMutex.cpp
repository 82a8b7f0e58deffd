// SPDX-License-Identifier: MIT
#include "SingleInstanceMutex.h"

#include "ControlIds.h"
#include "SingleInstance.h"
#include "Win32View.h"

#include <string>

namespace win32ui {

namespace {

std::wstring Name(const wchar_t* scope)
{
    return scope + Wide(window::kInstanceName);
}

} // namespace

// The session's mutex first: a copy that finds the machine's taken then knows the earlier copy
// runs in another session, never one of its own that has not made the machine's yet.
SingleInstanceMutex::SingleInstanceMutex()
    : session_(Name(L"Local\\")),
      machine_(Name(L"Global\\")),
      earlier_(session_.Existed() ? EarlierCopy::ThisSession
                                  : (machine_.Existed() ? EarlierCopy::OtherSession : EarlierCopy::None))
{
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
