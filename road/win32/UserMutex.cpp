// SPDX-License-Identifier: MIT
#include "UserMutex.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace win32ui {

namespace {

// What the mutex is opened for: waiting on it, releasing it and reading its owner.
constexpr DWORD kAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL;

std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    // An unreadable SID gives an empty string, which callers must not take for a user.
    if (sid == nullptr || !ConvertSidToStringSidW(sid, &text))
        return {};
    std::wstring result(text);
    LocalFree(text);
    return result;
}

bool OwnedBy(HANDLE object, const std::wstring& user)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    // `owner` points into `descriptor`, so it must be turned into text and compared before the
    // descriptor is freed.
    const bool owned = SidText(owner) == user;
    LocalFree(descriptor);
    return owned;
}

} // namespace

std::wstring ThisUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // This first call is expected to fail; it only reports the size of the buffer, which holds the
    // structure and the SID it points to.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    return read ? SidText(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid) : std::wstring();
}

UserMutex::UserMutex(const std::wstring& name)
{
    const std::wstring user = ThisUserSid();
    // The owner is set outright because the default owner of an elevated process can be the
    // Administrators group, and OwnedBy would then reject the program's own mutex. "P" keeps
    // inherited entries out of the access list.
    const std::wstring sddl = L"O:" + user + L"D:P(A;;GA;;;" + user + L")(A;;GA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (user.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // Made without being owned; UpdaterMutex takes it later by waiting on it. A null handle counts
    // there as nothing to wait for.
    handle_ = CreateMutexExW(&attributes, name.c_str(), 0, kAccess);
    // Read at once, since LocalFree or another call could replace the last error.
    existed_ = GetLastError() == ERROR_ALREADY_EXISTS;
    LocalFree(descriptor);
    // A name another user made first: theirs, whatever it stands for.
    if (handle_ != nullptr && existed_ && !OwnedBy(handle_, user)) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
    if (handle_ == nullptr)
        existed_ = false;
}

UserMutex::~UserMutex()
{
    if (handle_ != nullptr)
        CloseHandle(handle_);
}

} // namespace win32ui
