// SPDX-License-Identifier: MIT
// A lock that no other user can hold: a file in this user's local application data, opened with
// no sharing, so that while one of this user's updaters holds it, no other can open it. Other
// users cannot reach the folder, so, unlike a name of the object namespace, they cannot take the
// lock first and so make it void.
#pragma once

#include <windows.h>

#include <filesystem>

namespace win32ui {

// %LOCALAPPDATA%\kv4810-idupdate\updater.lock, beside the update log; empty without LOCALAPPDATA.
std::filesystem::path UpdaterLockFile();

class UserLockFile {
public:
    explicit UserLockFile(std::filesystem::path file) : file_(std::move(file)) {}
    ~UserLockFile() { Release(); }
    UserLockFile(const UserLockFile&) = delete;
    UserLockFile& operator=(const UserLockFile&) = delete;

    enum class Taken {
        Yes,
        HeldByAnother, // another of this user's programs has the file open
        Unavailable,   // there is no file to be had (no LOCALAPPDATA, a folder that cannot be made)
    };
    Taken TryTake();
    void Release();

private:
    std::filesystem::path file_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

} // namespace win32ui
