// SPDX-License-Identifier: MIT
// Where the program may take QORVEL.dll from besides its own folder and the system folder: a
// folder on PATH that only the system and the administrators can change. Many folders let every
// user add files (several under C:\ProgramData do); a DLL planted in one would run as whoever
// starts the program, as an administrator when it is started elevated.
#pragma once

#include <windows.h>

#include <filesystem>

namespace qorvel_dll {

// True when only the system and the administrators can change what `descriptor` guards: its
// owner is SYSTEM, the Administrators group or TrustedInstaller, and its DACL lets no one else
// write to it, add or delete files in it, or change its owner or permissions. A missing DACL
// (anyone may do anything) and an entry the check does not know are taken as others' rights.
bool OnlyAdministratorsCanChange(PSECURITY_DESCRIPTOR descriptor);

// True when `path` lies on a fixed drive of this computer named by its letter. Network paths
// (\\server\share) and mapped network drives are false on purpose, whoever may write to them
// there; so are removable drives, whose file systems often keep no permissions at all.
bool OnFixedLocalDrive(const std::filesystem::path& path);

// True when the file or folder at `path` passes OnlyAdministratorsCanChange.
bool OnlyAdministratorsCanChange(const std::filesystem::path& path);

} // namespace qorvel_dll
