// SPDX-License-Identifier: MIT
#include "UserLockFile.h"

#include "LogFile.h"

namespace win32ui {

// Keeps one updater at a time by holding a file open: the open handle is the lock, so Windows
// drops it when the process ends, and the file left on disk means nothing.
std::filesystem::path UpdaterLockFile()
{
    const std::filesystem::path log = DefaultLogFile();
    return log.empty() ? log : log.parent_path() / L"updater.lock";
}

UserLockFile::Taken UserLockFile::TryTake()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        return Taken::Yes;
    if (file_.empty())
        return Taken::Unavailable;
    // The result is ignored because an existing folder fails here too; a folder that is truly
    // absent shows up as the open below failing.
    CreateDirectoryW(file_.parent_path().c_str(), nullptr);
    // No sharing: the open fails with a sharing violation while another handle is open.
    handle_ = CreateFileW(file_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE)
        return Taken::Yes;
    return GetLastError() == ERROR_SHARING_VIOLATION ? Taken::HeldByAnother : Taken::Unavailable;
}

void UserLockFile::Release()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

} // namespace win32ui
