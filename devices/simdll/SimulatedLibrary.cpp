// SPDX-License-Identifier: MIT
// The simulated QORVEL.dll: the maker's four functions (exported under their names through
// QORVEL.def) over a rack of simulated boards, so the Windows program can be tried and tested
// without a board. The rack comes from the environment variable QORVEL_SIM_RACK, else from
// QORVEL-rack.txt beside the DLL, else kDefaultRack. When QORVEL_SIM_EEPROM_DUMP names a
// file, the boards' EEPROMs are written to it as the DLL unloads. The DLL shows nothing on
// screen: what it cannot read in the setting goes to standard error and the debugger.
#include "ExceptionBarrier.h"
#include "SimulatedRack.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

constexpr wchar_t kRackVariable[] = L"QORVEL_SIM_RACK";
constexpr wchar_t kDumpVariable[] = L"QORVEL_SIM_EEPROM_DUMP";
constexpr wchar_t kRackFile[] = L"QORVEL-rack.txt";

std::optional<std::wstring> Environment(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::wstring>(L"");
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::filesystem::path FolderOfThisDll()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FolderOfThisDll), &self);
    std::array<wchar_t, MAX_PATH> path{};
    const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    return std::filesystem::path(std::wstring(path.data(), length)).parent_path();
}

std::string RackText()
{
    // The setting is plain ASCII; anything else becomes '?' and is reported as not understood.
    if (const auto text = Environment(kRackVariable)) {
        std::string narrow;
        for (const wchar_t c : *text)
            narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return narrow;
    }
    return rack::ReadRackFile(FolderOfThisDll() / kRackFile).value_or(rack::kDefaultRack);
}

rack::RackSetting Setting()
{
    rack::RackSetting setting = rack::ParseRackSetting(RackText());
    for (const std::string& error : setting.Errors) {
        const std::string line = "simulated QORVEL.dll: " + error + "\n";
        std::fputs(line.c_str(), stderr);
        OutputDebugStringA(line.c_str());
    }
    return setting;
}

class Library {
public:
    Library() : rack_(Setting()), library_(rack_.Library()), dump_(Environment(kDumpVariable)) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library()
    {
        if (!dump_)
            return;
        ResultOr(false, [this] {
            std::ofstream out(std::filesystem::path(*dump_), std::ios::binary);
            rack_.WriteEeproms(out);
            return true;
        });
    }

    // The simulated library with the setting's faults and replugs.
    const DeviceLibrary& Devices() const { return library_; }

private:
    rack::SimulatedRack rack_;
    DeviceLibrary library_;
    std::optional<std::wstring> dump_;
};

// Made at the first call, so that nothing heavy runs while Windows loads the DLL. A set-up that
// throws is tried again at the next call, which the exception barrier below turns into a status.
const DeviceLibrary& Devices()
{
    static Library library;
    return library.Devices();
}

} // namespace

extern "C" {

// No devices while the rack cannot be set up.
std::uint32_t QorvelSimGetDevices() noexcept
{
    return ResultOr<std::uint32_t>(0, [] { return Devices().GetDevices(); });
}

std::uint32_t QorvelSimQueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count,
                                       void* reserved1, void* reserved2, void* reserved3) noexcept
{
    return StatusOf(
        [&] { return Devices().QueryDeviceInfo(device, productId, count, reserved1, reserved2, reserved3); });
}

std::uint32_t QorvelSimGenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value,
                                         std::uint32_t index, std::int32_t* length, std::uint8_t* buffer) noexcept
{
    return StatusOf([&] { return Devices().GenericVendorRead(device, request, value, index, length, buffer); });
}

std::uint32_t QorvelSimGenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value,
                                          std::uint32_t index, std::uint32_t length, const std::uint8_t* data) noexcept
{
    return StatusOf([&] { return Devices().GenericVendorWrite(device, request, value, index, length, data); });
}

} // extern "C"
