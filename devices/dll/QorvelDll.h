// SPDX-License-Identifier: MIT
// The device library on Windows: the maker's QORVEL.dll, from the board's driver package.
// The program binds it at start instead of importing it, so that a missing or incomplete
// DLL gets a message the user can act on rather than a silent refusal by the loader.
#pragma once

#include "Backend.h"

#include <windows.h>

#include <optional>
#include <string>

namespace qorvel_dll {

// The file the program looks for: beside the program, in the system folder, then in the
// absolute folders on PATH that only the administration can change (TrustedPlace.h); never in
// the current folder.
inline constexpr wchar_t kFileName[] = L"QORVEL.dll";

// Restricts every DLL search of the process to the program's folder and the system folder, so
// that no DLL comes from the current folder or PATH; the first thing each program does. Looked
// up at run time: Windows 7 has it only with update KB2533623, and a program that imported it
// would not start at all without it. Returns nothing when done, otherwise the message for the
// user (what is missing); QORVEL.dll must not be loaded then.
std::optional<std::wstring> RestrictDllSearch();

// Loads QORVEL.dll and binds its four functions for DllBackend. Returns nothing when they are
// bound; otherwise the message for the user (what is missing and what to install), and the
// binding stays as it was.
std::optional<std::wstring> Load();

// Binds the four functions from `module`, which stands for QORVEL.dll, for DllBackend. Returns
// nothing when all four are there, otherwise the message naming the first one missing; the
// binding stays as it was then.
std::optional<std::wstring> Bind(HMODULE module);

// The DLL as a program's backend: the four functions last bound (all null before), and nothing
// more, since the DLL says nothing of where boards are or beyond its statuses, takes no
// confirmation and has no hot-plug events.
class DllBackend : public Backend {
public:
    DeviceLibrary Transfers() const override;
};

// True when `module` is the simulated QORVEL.dll, by what its version resource says it is.
bool IsSimulated(HMODULE module);

} // namespace qorvel_dll
