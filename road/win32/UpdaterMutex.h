// SPDX-License-Identifier: MIT
// The updater lock of the Windows programs, shared by the window and its console twin: two of
// this user's mutexes (UserMutex.h), one for the logon session and one across this user's
// sessions, and this user's lock file (UserLockFile.h). Another user who makes either name first
// only takes that name out of play; the program runs on, kept apart from its other copies by the
// other name and by the file, which no other user can hold. With both names taken and no file to
// be had, nothing would keep two updaters apart: the lock is then never free.
#pragma once

#include "UpdaterLock.h"
#include "UserLockFile.h"
#include "UserMutex.h"

#include <string>

namespace win32ui {

inline constexpr wchar_t kUpdaterMutexName[] = L"kv4810-idupdate-updater";

// The names the lock is held under: Local\ for the session, Global\ with this user's SID.
std::wstring SessionUpdaterMutexName();
std::wstring UserUpdaterMutexName();

class UpdaterMutex : public UpdaterLock {
public:
    UpdaterMutex();

    bool TryTake() override;
    void Release() override;

private:
    UserMutex session_;
    UserMutex user_;
    UserLockFile file_;
};

} // namespace win32ui
