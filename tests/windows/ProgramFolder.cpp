// SPDX-License-Identifier: MIT
#include "ProgramFolder.h"

#include <windows.h>

#include <array>

std::filesystem::path ProgramFolder()
{
    std::array<wchar_t, MAX_PATH> path{};
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return std::filesystem::path(std::wstring(path.data(), length)).parent_path();
}
