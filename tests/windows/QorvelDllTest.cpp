// SPDX-License-Identifier: MIT
// Binding QORVEL.dll at start: the functions reach the DLL found, and a DLL that lacks one of
// them is refused with a message that names the file, the function and what to install.
#include "ProgramFolder.h"
#include "QORVEL.h"
#include "QorvelDll.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The simulated QORVEL.dll beside the test program, with its default boards at 0, 2 and 5.
constexpr std::uint32_t kDefaultBenchMask = (1u << 0) | (1u << 2) | (1u << 5);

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
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

TEST(QorvelDll, LoadFindsTheDllBesideTheProgramAndBindsItsFunctions)
{
    SetEnvironmentVariableW(L"QORVEL_SIM_BENCH", nullptr);
    ASSERT_EQ(qorvel_dll::Load(), L"");
    EXPECT_EQ(GetDevices(), kDefaultBenchMask);
    std::uint32_t productId = 0;
    EXPECT_EQ(QueryDeviceInfo(0, &productId, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(productId, 0x5107u);
    // Load keeps the DLL loaded for the program's life; let go of it for the tests after this.
    FreeLibrary(GetModuleHandleW(qorvel_dll::kFileName));
}

struct IncompleteCase {
    const char* name;
    std::filesystem::path module;
    const wchar_t* missing;
};

void PrintTo(const IncompleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class IncompleteDll : public testing::TestWithParam<IncompleteCase> {};

TEST_P(IncompleteDll, IsRefusedWithAMessageNamingFileFunctionAndDriverPackage)
{
    const DllModule module(GetParam().module);
    ASSERT_NE(module.get(), nullptr);
    const std::wstring message = qorvel_dll::Bind(module.get());
    EXPECT_NE(message.find(L"QORVEL.dll"), std::wstring::npos) << message.c_str();
    EXPECT_NE(message.find(std::wstring(L"function ") + GetParam().missing + L"."), std::wstring::npos);
    EXPECT_NE(message.find(L"driver package"), std::wstring::npos);
    EXPECT_NE(message.find(GetParam().module.filename().wstring()), std::wstring::npos)
        << "names the file that was found";
}

INSTANTIATE_TEST_SUITE_P(Cases, IncompleteDll,
                         testing::Values(IncompleteCase{"LacksWrite", ProgramFolder() / "qorvel-incomplete.dll",
                                                        L"GenericVendorWrite"},
                                         IncompleteCase{"LacksAll", "kernel32.dll", L"GetDevices"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QorvelDll, ARefusedDllLeavesTheEarlierBindingInPlace)
{
    SetEnvironmentVariableW(L"QORVEL_SIM_BENCH", nullptr);
    const DllModule simulated(ProgramFolder() / "QORVEL.dll");
    const DllModule incomplete(ProgramFolder() / "qorvel-incomplete.dll");
    ASSERT_EQ(qorvel_dll::Bind(simulated.get()), L"");
    ASSERT_NE(qorvel_dll::Bind(incomplete.get()), L"");
    EXPECT_EQ(GetDevices(), kDefaultBenchMask);
}

} // namespace
