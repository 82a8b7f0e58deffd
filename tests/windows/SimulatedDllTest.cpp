// SPDX-License-Identifier: MIT
// The simulated QORVEL.dll as the program meets it: loaded, bound and called through the
// program's own binding. Each test loads a fresh copy with its own rack, and unloading it
// writes the boards' EEPROMs to the dump file.
#include "BoardIds.h"
#include "EepromDump.h"
#include "IDProgram.h"
#include "ProgramFolder.h"
#include "QORVEL.h"
#include "QorvelDll.h"
#include "ScanBoards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kOldHeader{0xC0, 0x47, 0x05, 0x07, 0x51, 0x00, 0x00, 0x00};
const Bytes kNewHeader(IDHeader.begin(), IDHeader.end());

Bytes Wiped(Bytes header)
{
    header[BOOT_MARKER_OFFSET] = BOOT_MARKER_BLANK;
    return header;
}

std::filesystem::path DumpPath()
{
    return std::filesystem::temp_directory_path() /
           ("kv4810-eeproms-" + std::to_string(GetCurrentProcessId()) + ".txt");
}

class SimulatedDll : public testing::Test {
protected:
    void TearDown() override
    {
        Unload();
        std::filesystem::remove(DumpPath());
        SetEnvironmentVariableW(L"QORVEL_SIM_RACK", nullptr);
        SetEnvironmentVariableW(L"QORVEL_SIM_EEPROM_DUMP", nullptr);
    }

    // Loads the DLL with `rack` (none: its default) and binds the program's functions to it, as
    // building the Windows program does.
    void Load(const char* rack)
    {
        SetEnvironmentVariableA("QORVEL_SIM_RACK", rack);
        SetEnvironmentVariableW(L"QORVEL_SIM_EEPROM_DUMP", DumpPath().c_str());
        module_ = LoadLibraryW((ProgramFolder() / "QORVEL.dll").c_str());
        ASSERT_NE(module_, nullptr);
        ASSERT_EQ(qorvel_dll::Bind(module_), std::nullopt);
        InstallBackend(qorvel_dll::DllBackend());
    }

    // The process's table goes back to no library before the DLL's code goes away, so that nothing
    // after the test can call into freed code.
    void Unload()
    {
        if (module_ == nullptr)
            return;
        InstallBackend(Backend());
        FreeLibrary(module_);
        module_ = nullptr;
    }

    // Unloads the DLL and reads back the EEPROMs it wrote, by device index.
    EepromDump Dump()
    {
        Unload();
        return ReadEepromDump(DumpPath());
    }

    static Bytes Header(const Bytes& eeprom)
    {
        return {eeprom.begin(), eeprom.begin() + std::min<std::size_t>(8, eeprom.size())};
    }

private:
    HMODULE module_ = nullptr;
};

TEST_F(SimulatedDll, DefaultRackHasAnOldANewAndACorruptedBoard)
{
    Load(nullptr);
    const BoardMasks masks = ScanBoards();
    EXPECT_EQ(masks.OldMask, 1u << 0);
    EXPECT_EQ(masks.NewMask, 1u << 2);
    EXPECT_EQ(masks.CorruptMask, 1u << 5);
}

TEST_F(SimulatedDll, BoardsThatAreNotListedStayOutOfEveryMask)
{
    Load("already-new@1,foreign@2,corrupt-silent@3,corrupt-zero@4,corrupt-other@5,old@6:24c64");
    const BoardMasks masks = ScanBoards();
    EXPECT_EQ(masks.OldMask, 1u << 6);
    EXPECT_EQ(masks.NewMask, 0u);
    EXPECT_EQ(masks.CorruptMask, (1u << 3) | (1u << 4) | (1u << 5));
}

TEST_F(SimulatedDll, DumpHoldsEveryBoardsWholeEepromWhenUnloaded)
{
    Load("old@3,new@12:24c64");
    EXPECT_EQ(GetDevices(), (1u << 3) | (1u << 12));
    const auto eeproms = Dump();
    ASSERT_EQ(eeproms.size(), 2u);
    EXPECT_EQ(eeproms.at(3).size(), 256u);
    EXPECT_EQ(eeproms.at(12).size(), 8192u);
    EXPECT_EQ(Header(eeproms.at(3)), kOldHeader);
    EXPECT_EQ(Header(eeproms.at(12)), kNewHeader);
}

constexpr UpdateResult kMismatch{UpdateStage::Mismatch, kMismatchCode};

struct FaultCase {
    const char* Name;
    const char* Rack;
    UpdateResult First;
    UpdateResult Second; // kUpdateSucceeded also when the first attempt succeeded
    Bytes Header;        // after the attempts and, when both failed, the wipe
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.Name;
}

class StandingFault : public SimulatedDll, public testing::WithParamInterface<FaultCase> {};

// The update's road as the window takes it: one retry at once, the wipe after two failures.
TEST_P(StandingFault, FailsTheUpdateAtItsStep)
{
    Load(GetParam().Rack);
    constexpr std::uint32_t kDevice = 3;
    const UpdateResult first = UpdateID(kDevice);
    const UpdateResult second = first.Succeeded() ? first : UpdateID(kDevice);
    if (!second.Succeeded())
        EraseID(kDevice);
    EXPECT_EQ(first.Value(), GetParam().First.Value());
    EXPECT_EQ(second.Value(), GetParam().Second.Value());
    EXPECT_EQ(Header(Dump().at(kDevice)), GetParam().Header);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandingFault,
    testing::Values(
        FaultCase{"None", "old@3", kUpdateSucceeded, kUpdateSucceeded, kNewHeader},
        FaultCase{"FirmwareLoad",
                  "old@3:fail-load=7",
                  {UpdateStage::FirmwareLoad, 7},
                  {UpdateStage::FirmwareLoad, 7},
                  kOldHeader},
        FaultCase{"HeaderWrite",
                  "old@3:fail-write=9",
                  {UpdateStage::HeaderWrite, 9},
                  {UpdateStage::HeaderWrite, 9},
                  Wiped(kOldHeader)},
        FaultCase{"ReadBack",
                  "old@3:fail-readback=4",
                  {UpdateStage::ReadBack, 4},
                  {UpdateStage::ReadBack, 4},
                  Wiped(kNewHeader)},
        FaultCase{"Mismatch", "old@3:mismatch", kMismatch, kMismatch, Wiped(kNewHeader)},
        FaultCase{
            "FirstWriteOnly", "old@3:fail-write=9*1", {UpdateStage::HeaderWrite, 9}, kUpdateSucceeded, kNewHeader},
        FaultCase{"OnA24C64", "old@3:24c64:mismatch", kMismatch, kMismatch, Wiped(kNewHeader)}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SimulatedDllFile, SaysInItsVersionResourceThatItIsTheSimulator)
{
    const std::wstring path = (ProgramFolder() / "QORVEL.dll").wstring();
    DWORD ignored = 0;
    std::vector<char> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    const auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length))
            return std::wstring();
        return std::wstring(text);
    };
    EXPECT_NE(value(L"FileDescription").find(L"Simulated"), std::wstring::npos);
    EXPECT_NE(value(L"FileDescription").find(L"not the maker's"), std::wstring::npos);
    EXPECT_EQ(value(L"OriginalFilename"), L"QORVEL.dll");
}

} // namespace
