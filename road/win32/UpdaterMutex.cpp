// SPDX-License-Identifier: MIT
#include "UpdaterMutex.h"

namespace win32ui {

namespace {

// A mutex left by an updater that died holding it is taken too: the board it wrote is listed
// afresh, and the road can put it right.
bool Take(HANDLE mutex)
{
    if (mutex == nullptr)
        return true;
    const DWORD waited = WaitForSingleObject(mutex, 0);
    return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

void Give(HANDLE mutex)
{
    if (mutex != nullptr)
        ReleaseMutex(mutex);
}

} // namespace

std::wstring SessionUpdaterMutexName()
{
    return std::wstring(L"Local\\") + kUpdaterMutexName;
}

std::wstring UserUpdaterMutexName()
{
    return std::wstring(L"Global\\") + kUpdaterMutexName + L"-" + ThisUserSid();
}

UpdaterMutex::UpdaterMutex()
    : session_(SessionUpdaterMutexName()), user_(UserUpdaterMutexName()), file_(UpdaterLockFile())
{
}

bool UpdaterMutex::TryTake()
{
    if (!Take(session_.Handle()))
        return false;
    if (!Take(user_.Handle())) {
        Give(session_.Handle());
        return false;
    }
    const UserLockFile::Taken file = file_.TryTake();
    const bool namesVoid = session_.Handle() == nullptr && user_.Handle() == nullptr;
    if (file == UserLockFile::Taken::Yes || (file == UserLockFile::Taken::Unavailable && !namesVoid))
        return true;
    Give(user_.Handle());
    Give(session_.Handle());
    return false;
}

void UpdaterMutex::Release()
{
    file_.Release();
    Give(user_.Handle());
    Give(session_.Handle());
}

} // namespace win32ui
