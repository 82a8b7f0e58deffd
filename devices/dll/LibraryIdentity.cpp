// SPDX-License-Identifier: MIT
#include "QorvelDll.h"

#include "SimulatedIdentity.h"

#include <array>
#include <vector>

namespace qorvel_dll {

bool IsSimulated(HMODULE module)
{
    std::array<wchar_t, MAX_PATH> path{};
    if (GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())) == 0)
        return false;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), nullptr);
    if (size == 0)
        return false;
    std::vector<std::byte> info(size);
    if (!GetFileVersionInfoW(path.data(), 0, size, info.data()))
        return false;
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription", &text, &length))
        return false;
    return std::wstring(static_cast<const wchar_t*>(text)) == L"" KV4810_SIMULATED_DESCRIPTION;
}

} // namespace qorvel_dll
