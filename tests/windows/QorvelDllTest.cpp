// SPDX-License-Identifier: MIT
// Binding QORVEL.dll at start: the DLL beside the program wins over any in the current folder or
// on PATH, the functions reach it, a DLL that lacks one of them is refused with a message that
// names the file, the function and what to install, and the simulated DLL is told apart.
#include "QorvelDll.h"
#include "BoardIds.h"
#include "ProgramFolder.h"
#include "QORVEL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The simulated QORVEL.dll beside the test program, with its default boards at 0, 2 and 5.
constexpr std::uint32_t kDefaultRackMask = (1u << 0) | (1u << 2) | (1u << 5);

class DllModule {
public:
    explicit DllModule(const std::filesystem::path& path) : module_(LoadLibraryW(path.c_str())) {}
    DllModule(const DllModule&) = delete;
    DllModule& operator=(const DllModule&) = delete;
    ~DllModule()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};

TEST(QorvelDll, LoadFindsTheDllBesideTheProgramAndBindsItsFunctions)
{
    SetEnvironmentVariableW(L"QORVEL_SIM_RACK", nullptr);
    ASSERT_EQ(qorvel_dll::Load(), std::nullopt);
    const DeviceLibrary bound = qorvel_dll::DllBackend().Transfers();
    EXPECT_EQ(bound.GetDevices(), kDefaultRackMask);
    std::uint32_t productId = 0;
    EXPECT_EQ(bound.QueryDeviceInfo(0, &productId, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(productId, board::kOldProductId);
    // Load keeps the DLL loaded for the program's life; let go of it for the tests after this.
    FreeLibrary(GetModuleHandleW(qorvel_dll::kFileName));
}

std::filesystem::path ModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH]{};
    return std::filesystem::path(std::wstring(path, GetModuleFileNameW(module, path, MAX_PATH)));
}

// A folder holding a stray QORVEL.dll: the incomplete one, which Load would refuse.
class StrayDllFolder {
public:
    explicit StrayDllFolder(const std::string& name)
        : folder_(std::filesystem::temp_directory_path() /
                  ("kv4810-stray-" + name + "-" + std::to_string(GetCurrentProcessId())))
    {
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(ProgramFolder() / "qorvel-incomplete.dll", folder_ / qorvel_dll::kFileName,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~StrayDllFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    StrayDllFolder(const StrayDllFolder&) = delete;
    StrayDllFolder& operator=(const StrayDllFolder&) = delete;
    const std::filesystem::path& Path() const { return folder_; }

private:
    std::filesystem::path folder_;
};

TEST(QorvelDll, TheDllBesideTheProgramWinsOverOnesInTheCurrentFolderAndOnPath)
{
    SetEnvironmentVariableW(L"QORVEL_SIM_RACK", nullptr);
    const StrayDllFolder current("current");
    const StrayDllFolder onPath("path");
    ASSERT_TRUE(SetCurrentDirectoryW(current.Path().c_str()));
    wchar_t path[32767]{};
    GetEnvironmentVariableW(L"PATH", path, 32767);
    SetEnvironmentVariableW(L"PATH", (onPath.Path().wstring() + L";.;" + path).c_str());

    ASSERT_EQ(qorvel_dll::Load(), std::nullopt);
    const HMODULE loaded = GetModuleHandleW(qorvel_dll::kFileName);
    EXPECT_TRUE(std::filesystem::equivalent(ModulePath(loaded), ProgramFolder() / qorvel_dll::kFileName))
        << ModulePath(loaded);
    EXPECT_EQ(qorvel_dll::DllBackend().Transfers().GetDevices(), kDefaultRackMask);
    SetCurrentDirectoryW(ProgramFolder().c_str());
    FreeLibrary(loaded);
}

TEST(QorvelDll, TellsTheSimulatedDllByItsVersionResource)
{
    const DllModule simulated(ProgramFolder() / "QORVEL.dll");
    const DllModule incomplete(ProgramFolder() / "qorvel-incomplete.dll");
    EXPECT_TRUE(qorvel_dll::IsSimulated(simulated.Get()));
    EXPECT_FALSE(qorvel_dll::IsSimulated(incomplete.Get()));
    EXPECT_FALSE(qorvel_dll::IsSimulated(GetModuleHandleW(L"kernel32.dll")));
}

struct IncompleteCase {
    const char* Name;
    std::filesystem::path Module;
    const wchar_t* Missing;
};

void PrintTo(const IncompleteCase& c, std::ostream* os)
{
    *os << c.Name;
}

class IncompleteDll : public testing::TestWithParam<IncompleteCase> {};

TEST_P(IncompleteDll, IsRefusedWithAMessageNamingFileFunctionAndDriverPackage)
{
    const DllModule module(GetParam().Module);
    ASSERT_NE(module.Get(), nullptr);
    const std::optional<std::wstring> refusal = qorvel_dll::Bind(module.Get());
    ASSERT_TRUE(refusal);
    const std::wstring& message = *refusal;
    EXPECT_NE(message.find(L"QORVEL.dll"), std::wstring::npos) << message.c_str();
    EXPECT_NE(message.find(std::wstring(L"function ") + GetParam().Missing + L"."), std::wstring::npos);
    EXPECT_NE(message.find(L"driver package"), std::wstring::npos);
    EXPECT_NE(message.find(GetParam().Module.filename().wstring()), std::wstring::npos)
        << "names the file that was found";
}

INSTANTIATE_TEST_SUITE_P(Cases, IncompleteDll,
                         testing::Values(IncompleteCase{"LacksWrite", ProgramFolder() / "qorvel-incomplete.dll",
                                                        L"GenericVendorWrite"},
                                         IncompleteCase{"LacksAll", "kernel32.dll", L"GetDevices"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(QorvelDll, ARefusedDllLeavesTheEarlierBindingInPlace)
{
    SetEnvironmentVariableW(L"QORVEL_SIM_RACK", nullptr);
    const DllModule simulated(ProgramFolder() / "QORVEL.dll");
    const DllModule incomplete(ProgramFolder() / "qorvel-incomplete.dll");
    ASSERT_EQ(qorvel_dll::Bind(simulated.Get()), std::nullopt);
    ASSERT_NE(qorvel_dll::Bind(incomplete.Get()), std::nullopt);
    EXPECT_EQ(qorvel_dll::DllBackend().Transfers().GetDevices(), kDefaultRackMask);
}

} // namespace
