// SPDX-License-Identifier: MIT
// A named mutex of this user's own. Any user can make a name under Global\ before the program
// does, and so could stop every copy of it: a mutex found under the name therefore counts only
// when this user owns it, and one another user made first is ignored. The program makes its
// mutexes with this user as their owner, open to this user and the system alone.
// A private namespace bounded by the user's SID would keep such names apart by itself, but Wine,
// which the tests run on, has no private namespaces; owner and access checks work on both.
#pragma once

#include <windows.h>

#include <string>

namespace win32ui {

class UserMutex {
public:
    // Opens the mutex `name` (with its Global\ or Local\ prefix), making it if there is none.
    explicit UserMutex(const std::wstring& name);
    ~UserMutex();
    UserMutex(const UserMutex&) = delete;
    UserMutex& operator=(const UserMutex&) = delete;

    // The mutex, or null when another user holds the name (or it could not be made at all).
    HANDLE Handle() const { return handle_; }
    // One of this user's programs had made it already.
    bool Existed() const { return existed_; }

private:
    HANDLE handle_ = nullptr;
    bool existed_ = false;
};

// The user this program runs as, as a SID string (S-1-5-21-...); empty if it cannot be read.
std::wstring ThisUserSid();

} // namespace win32ui
