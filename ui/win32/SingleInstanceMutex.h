// SPDX-License-Identifier: MIT
// One running copy of the Windows program per user on a machine: the first copy owns two of this
// user's named mutexes (UserMutex.h), one for the machine and one for its logon session; a later
// copy finds them taken and says where the first one runs. A name another user made first does
// not count, so no other user can keep the program from starting.
#pragma once

#include "UserMutex.h"

#include <windows.h>

namespace win32ui {

inline constexpr wchar_t kRunningInAnotherSessionText[] =
    L"The KV-4810 ID updater is already running in another session on this computer. Only one copy "
    L"can run at a time, so that two copies never drive the same board.";

enum class EarlierCopy { None, ThisSession, OtherSession };

class SingleInstanceMutex {
public:
    SingleInstanceMutex();

    // Where a copy that started earlier runs. None in the first copy, and where no mutex could
    // be made at all (a copy that cannot tell must not refuse to run).
    EarlierCopy Earlier() const { return earlier_; }

private:
    UserMutex session_;
    UserMutex machine_;
    EarlierCopy earlier_;
};

// From a later copy in the same session: shows and raises the first copy's window. False when
// there is none.
bool RaiseFirstCopy();

} // namespace win32ui
