// SPDX-License-Identifier: MIT
#include "TrustedPlace.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace qorvel_dll {

namespace {

// What lets a user put a DLL where it would be loaded, or give themselves that right. On a folder
// FILE_WRITE_DATA adds files, FILE_APPEND_DATA adds folders, FILE_DELETE_CHILD removes them.
constexpr ACCESS_MASK kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                 WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsTrustedInstaller(PSID sid)
{
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return false;
    const bool is = std::wstring(text) == kTrustedInstaller;
    LocalFree(text);
    return is;
}

bool IsAdministration(PSID sid)
{
    return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           IsTrustedInstaller(sid);
}

// One DACL entry: false when it lets someone outside the administration change the object.
bool LeavesChangesToAdministration(const ACE_HEADER& header)
{
    if (header.AceFlags & INHERIT_ONLY_ACE)
        return true; // applies only to what is made inside later
    if (header.AceType == ACCESS_DENIED_ACE_TYPE)
        return true;
    if (header.AceType != ACCESS_ALLOWED_ACE_TYPE)
        return false;
    const auto& allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE&>(header);
    const PSID sid = const_cast<DWORD*>(&allowed.SidStart);
    // OWNER RIGHTS stands for the owner, who is the administration here.
    return (allowed.Mask & kChanges) == 0 || IsAdministration(sid) || IsWellKnownSid(sid, WinCreatorOwnerRightsSid);
}

} // namespace

bool OnlyAdministratorsCanChange(PSECURITY_DESCRIPTOR descriptor)
{
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr || !IsAdministration(owner))
        return false;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || dacl == nullptr)
        return false;
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation))
        return false;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || !LeavesChangesToAdministration(*static_cast<const ACE_HEADER*>(ace)))
            return false;
    }
    return true;
}

bool OnFixedLocalDrive(const std::filesystem::path& path)
{
    const std::wstring drive = path.root_name().wstring();
    return path.is_absolute() && drive.size() == 2 && drive[1] == L':' &&
           GetDriveTypeW((drive + L"\\").c_str()) == DRIVE_FIXED;
}

bool OnlyAdministratorsCanChange(const std::filesystem::path& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool only = OnlyAdministratorsCanChange(descriptor);
    LocalFree(descriptor);
    return only;
}

} // namespace qorvel_dll
