// SPDX-License-Identifier: MIT
#include "QorvelDll.h"

#include "TrustedPlace.h"

#include <array>
#include <filesystem>
#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// QORVEL.dll's functions as its maker documents them: the C calling convention, every
// argument 32 bits wide on the 32-bit product, an unsigned 32-bit result. A C library throws no
// C++ exception, so they are noexcept like the declarations the board code calls.
using GetDevicesFn = std::uint32_t(__cdecl*)() noexcept;
using QueryDeviceInfoFn = std::uint32_t(__cdecl*)(std::uint32_t, std::uint32_t*, std::uint32_t*, void*, void*,
                                                  void*) noexcept;
using GenericVendorReadFn = std::uint32_t(__cdecl*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                    std::int32_t*, std::uint8_t*) noexcept;
using GenericVendorWriteFn = std::uint32_t(__cdecl*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                     std::uint32_t, const std::uint8_t*) noexcept;

// The table the board code calls through must hold exactly these, or the calls through the
// bound pointers would not match what the DLL expects.
static_assert(std::is_same_v<decltype(DeviceLibrary::GetDevices), GetDevicesFn>,
              "GetDevices differs from QORVEL.dll's");
static_assert(std::is_same_v<decltype(DeviceLibrary::QueryDeviceInfo), QueryDeviceInfoFn>,
              "QueryDeviceInfo differs from QORVEL.dll's");
static_assert(std::is_same_v<decltype(DeviceLibrary::GenericVendorRead), GenericVendorReadFn>,
              "GenericVendorRead differs from QORVEL.dll's");
static_assert(std::is_same_v<decltype(DeviceLibrary::GenericVendorWrite), GenericVendorWriteFn>,
              "GenericVendorWrite differs from QORVEL.dll's");

// The four functions of the QORVEL.dll last bound; all null before.
DeviceLibrary bound{};

template <typename Result, typename... Args>
constexpr bool AllWords(Result (*)(Args...) noexcept)
{
    return sizeof(Result) == 4 && ((sizeof(Args) == 4) && ...);
}
static_assert(sizeof(void*) != 4 || (AllWords(GetDevicesFn{}) && AllWords(QueryDeviceInfoFn{}) &&
                                     AllWords(GenericVendorReadFn{}) && AllWords(GenericVendorWriteFn{})),
              "every argument and result of QORVEL.dll's functions is 32 bits wide");

constexpr wchar_t kInstallAdvice[] =
    L"Install the KV-4810 board's driver package, which provides QORVEL.dll, then start this program again.";

std::wstring ModulePath(HMODULE module)
{
    std::array<wchar_t, MAX_PATH> path{};
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    return {path.data(), length};
}

// The absolute folders on PATH; a relative entry would name a folder below the current one.
std::vector<std::filesystem::path> AbsolutePathFolders()
{
    std::vector<std::filesystem::path> folders;
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
    std::wstringstream entries(path);
    for (std::wstring entry; std::getline(entries, entry, L';');) {
        const std::filesystem::path folder(entry);
        if (folder.is_absolute())
            folders.push_back(folder);
    }
    return folders;
}

// QORVEL.dll from the program's own folder or the system folder, never from the current folder.
// The maker's driver package may instead put its folder on PATH, which is searched last, by
// full names, and only where the administration alone can change the folder and the file: the
// others are left out and named in `passedOver`, so that the user learns why the DLL there was
// not taken. PATH folders on the network or on mapped drives are not even looked at.
// The folder a DLL is taken from is searched for the DLLs it needs itself.
HMODULE LoadHardened(std::vector<std::filesystem::path>& passedOver)
{
    if (const HMODULE module = LoadLibraryExW(qorvel_dll::kFileName, nullptr,
                                              LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
        return module;
    for (const std::filesystem::path& folder : AbsolutePathFolders()) {
        const std::filesystem::path file = folder / qorvel_dll::kFileName;
        std::error_code unreadable;
        if (!qorvel_dll::OnFixedLocalDrive(folder) || !std::filesystem::is_regular_file(file, unreadable))
            continue;
        if (!qorvel_dll::OnlyAdministratorsCanChange(folder) || !qorvel_dll::OnlyAdministratorsCanChange(file)) {
            passedOver.push_back(file);
            continue;
        }
        return LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

std::wstring NotFoundText(const std::vector<std::filesystem::path>& passedOver)
{
    std::wstring text = std::wstring(L"The KV-4810 device library ") + qorvel_dll::kFileName + L" was not found.";
    if (!passedOver.empty()) {
        text += L"\r\n\r\nNot taken, since users other than the administrators can change the file or its folder:";
        for (const std::filesystem::path& file : passedOver)
            text += L"\r\n" + file.wstring();
    }
    return text + L"\r\n\r\n" + kInstallAdvice;
}

// The function's address as the pointer type the DLL's maker documents.
template <typename Fn>
Fn Find(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

namespace qorvel_dll {

std::optional<std::wstring> Bind(HMODULE module)
{
    const DeviceLibrary found{Find<GetDevicesFn>(module, "GetDevices"),
                              Find<QueryDeviceInfoFn>(module, "QueryDeviceInfo"),
                              Find<GenericVendorReadFn>(module, "GenericVendorRead"),
                              Find<GenericVendorWriteFn>(module, "GenericVendorWrite")};
    const std::pair<bool, const wchar_t*> checks[] = {{found.GetDevices != nullptr, L"GetDevices"},
                                                      {found.QueryDeviceInfo != nullptr, L"QueryDeviceInfo"},
                                                      {found.GenericVendorRead != nullptr, L"GenericVendorRead"},
                                                      {found.GenericVendorWrite != nullptr, L"GenericVendorWrite"}};
    for (const auto& [present, name] : checks) {
        if (!present)
            return std::wstring(kFileName) + L" (" + ModulePath(module) + L") does not provide the function " + name +
                   L".\r\n\r\n" + kInstallAdvice;
    }
    bound = found;
    return std::nullopt;
}

DeviceLibrary DllBackend::Transfers() const
{
    return bound;
}

std::optional<std::wstring> RestrictDllSearch()
{
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto restrict = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (restrict == nullptr)
        return L"This program needs the Windows update KB2533623, which lets a program keep Windows from loading its "
               L"DLLs from the current folder or from PATH. Windows 7 has it only once the update is installed: "
               L"install it from Windows Update, then start this program again.";
    if (!restrict(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
        return L"Windows did not let this program restrict where it loads DLLs from (Windows error " +
               std::to_wstring(GetLastError()) + L"), so it does not load " + kFileName + L".";
    return std::nullopt;
}

std::optional<std::wstring> Load()
{
    std::vector<std::filesystem::path> passedOver;
    const HMODULE module = LoadHardened(passedOver);
    if (module == nullptr) {
        const DWORD error = GetLastError();
        if (error == ERROR_MOD_NOT_FOUND)
            return NotFoundText(passedOver);
        return std::wstring(kFileName) + L" could not be loaded (Windows error " + std::to_wstring(error) +
               L").\r\n\r\n" + kInstallAdvice;
    }
    return Bind(module);
}

} // namespace qorvel_dll
