// SPDX-License-Identifier: MIT
#include "StopSignals.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> requested{false};

// Runs on a thread of its own that the console starts. Closing the console or logging off is
// left to the system's default handling, which does not wait for a board.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    requested = true;
    return TRUE;
}

} // namespace

StopSignals::StopSignals()
{
    requested = false;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopSignals::~StopSignals()
{
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool StopSignals::Requested() const
{
    return requested;
}
