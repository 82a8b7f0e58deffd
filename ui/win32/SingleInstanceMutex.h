// SPDX-License-Identifier: MIT
// One running copy of the Windows program per machine: with fast user switching, two users'
// copies could otherwise drive one board at once. The first copy owns two named mutexes, one
// for the machine and one for its logon session; a later copy finds them taken and says where
// the first one runs.
#pragma once

#include <windows.h>

namespace win32ui {

inline constexpr wchar_t kRunningInAnotherSessionText[] =
    L"The KV-4810 ID updater is already running in another session on this computer. Only one copy "
    L"can run at a time, so that two copies never drive the same board.";

enum class EarlierCopy { None, ThisSession, OtherSession };

class SingleInstanceMutex {
public:
    SingleInstanceMutex();
    ~SingleInstanceMutex();
    SingleInstanceMutex(const SingleInstanceMutex&) = delete;
    SingleInstanceMutex& operator=(const SingleInstanceMutex&) = delete;

    // Where a copy that started earlier runs. None in the first copy, and where no mutex could
    // be made at all (a copy that cannot tell must not refuse to run).
    EarlierCopy Earlier() const { return earlier_; }

private:
    HANDLE session_;
    bool sessionTaken_;
    HANDLE machine_;
    bool machineTaken_;
    EarlierCopy earlier_;
};

// From a later copy in the same session: shows and raises the first copy's window. False when
// there is none.
bool RaiseFirstCopy();

} // namespace win32ui
