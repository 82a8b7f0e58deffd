// SPDX-License-Identifier: MIT
// The Windows program end to end under Wine on a real X server: started as a user starts it,
// over the simulated QORVEL.dll, read through the Win32 API and driven by the mouse pointer.
#include "ControlIds.h"
#include "IDProgram.h"
#include "ProgramFolder.h"
#include "RunningProgram.h"
#include "WindowTextsCore.h"
#include "Win32View.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using win32ui::Wide;

const std::filesystem::path kProgram = ProgramFolder() / "kv4810-idupdate.exe";
const std::vector<std::uint8_t> kNewHeader(IDHeader.begin(), IDHeader.end());
const std::vector<std::uint8_t> kWipedOldHeader{0x00, 0x47, 0x05, 0x07, 0x51, 0x00, 0x00, 0x00};

std::vector<std::uint8_t> HeaderOf(const EepromDump& eeproms, unsigned index)
{
    const auto& eeprom = eeproms.at(index);
    return {eeprom.begin(), eeprom.begin() + 8};
}

std::vector<std::wstring> Captions(const std::vector<HWND>& buttons)
{
    std::vector<std::wstring> captions;
    for (const HWND button : buttons)
        captions.push_back(RunningProgram::TextOf(button));
    return captions;
}

std::vector<int> Ink(const std::vector<HWND>& buttons)
{
    std::vector<int> ink;
    for (const HWND button : buttons)
        ink.push_back(RunningProgram::Ink(button));
    return ink;
}

RECT ClientBounds(HWND control, HWND window)
{
    RECT bounds;
    GetWindowRect(control, &bounds);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

struct ListingCase {
    const char* name;
    const char* bench;
    std::vector<std::wstring> captions;
    const char* label;
    const char* text;
    ScreenLight light;
    bool updateEnabled;
};

void PrintTo(const ListingCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowListing : public testing::TestWithParam<ListingCase> {};

TEST_P(WindowListing, ShowsTheBenchBoardsWithCaptionsLabelTextAndLight)
{
    const ListingCase& expected = GetParam();
    RunningProgram program(kProgram, expected.bench);
    const HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr) << "the window did not appear";
    EXPECT_EQ(Captions(program.DeviceButtons()), expected.captions);
    EXPECT_EQ(program.Text(win32ui::kDetectLabelId), Wide(expected.label));
    EXPECT_EQ(program.Text(win32ui::kBlurbMemoId), Wide(expected.text));
    EXPECT_EQ(IsWindowEnabled(program.Control(win32ui::kUpdateButtonId)) != FALSE, expected.updateEnabled);
    EXPECT_TRUE(program.WaitForLight(expected.light));
    EXPECT_EQ(program.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowListing,
    testing::Values(ListingCase{"OneOfEachClass", "old@0,new@2,corrupt@5", {L"Old @&0", L"New @&2", L"??? @&5"},
                                window::kDetectedLabel, window::kCorruptBoardText,
                                ScreenLight::Green, true},
                    ListingCase{"NewBeforeOld", "new@2,old@5", {L"New @&2", L"Old @&5"},
                                window::kDetectedLabel, window::kOldBoardText, ScreenLight::Green, true},
                    ListingCase{"TwoDigitIndex", "new@12", {L"New @12"}, window::kDetectedLabel,
                                window::kNewBoardsOnlyText, ScreenLight::Green, true},
                    ListingCase{"NoBoard", "already-new@1,foreign@2", {}, window::kNoneDetectedLabel,
                                window::kNoBoardText, ScreenLight::Red, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowGeometry, ClientAreaAndControlsSitWhereDesigned)
{
    RunningProgram program(kProgram, "old@0");
    const HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 385);
    EXPECT_EQ(client.bottom, 193);
    const RECT update = ClientBounds(program.Control(win32ui::kUpdateButtonId), window);
    EXPECT_EQ((std::vector<LONG>{update.left, update.top, update.right, update.bottom}),
              (std::vector<LONG>{40, 56, 121, 81}));
    const RECT lamp = ClientBounds(program.Control(win32ui::kLightImageId), window);
    EXPECT_EQ((std::vector<LONG>{lamp.left, lamp.top, lamp.right, lamp.bottom}), (std::vector<LONG>{152, 32, 218, 98}));
    const RECT memo = ClientBounds(program.Control(win32ui::kBlurbMemoId), window);
    EXPECT_EQ((std::vector<LONG>{memo.left, memo.top, memo.right, memo.bottom}), (std::vector<LONG>{0, 129, 385, 193}));
    const RECT panel = ClientBounds(program.Control(win32ui::kDetectPanelId), window);
    EXPECT_EQ((std::vector<LONG>{panel.left, panel.top, panel.right, panel.bottom}), (std::vector<LONG>{256, 0, 385, 129}));
    const RECT button = ClientBounds(program.DeviceButtons().at(0), window);
    EXPECT_EQ(button.bottom - button.top, 24);
    EXPECT_EQ(program.Close(), 0u);
}

TEST(WindowUpdate, RealClicksSelectABoardAndUpdateIt)
{
    RunningProgram program(kProgram, "new@1,old@3");
    ASSERT_NE(program.WaitForWindow(), nullptr);
    const std::vector<HWND> buttons = program.DeviceButtons();
    ASSERT_EQ(Captions(buttons), (std::vector<std::wstring>{L"New @&1", L"Old @&3"}));
    const std::vector<int> oldSelected = Ink(buttons);

    // Selection shows in bold: the clicked caption gains ink, the other one loses it.
    RunningProgram::Click(buttons[0]);
    std::this_thread::sleep_for(500ms);
    const std::vector<int> newSelected = Ink(buttons);
    EXPECT_GT(newSelected[0], oldSelected[0]);
    EXPECT_LT(newSelected[1], oldSelected[1]);
    EXPECT_EQ(program.Focus(), program.Control(win32ui::kUpdateButtonId)) << "a click moves the focus to Update";
    RunningProgram::Click(buttons[1]);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(Ink(buttons), oldSelected);

    RunningProgram::Click(program.Control(win32ui::kUpdateButtonId));
    ASSERT_TRUE(program.WaitForMemo(Wide(window::kUpdatedText)));
    EXPECT_TRUE(program.WaitForLight(ScreenLight::Green));
    // Until it is replugged the board still comes up old-style; the scans after the update
    // list it so and leave the result on screen.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Captions(program.DeviceButtons()), (std::vector<std::wstring>{L"New @&1", L"Old @&3"}));
    EXPECT_EQ(program.Text(win32ui::kBlurbMemoId), Wide(window::kUpdatedText));
    EXPECT_EQ(program.Light(), ScreenLight::Green);
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(HeaderOf(program.Eeproms(), 3), kNewHeader);
}

TEST(WindowUpdate, AFailingBoardShowsTheErrorUnderTheRedLightAndIsWiped)
{
    RunningProgram program(kProgram, "old@3:fail-write=9");
    ASSERT_NE(program.WaitForWindow(), nullptr);
    RunningProgram::Click(program.Control(win32ui::kUpdateButtonId));
    ASSERT_TRUE(program.WaitForMemo(L"Error 9 on write" + Wide(window::kRetryGuidance)));
    EXPECT_TRUE(program.WaitForLight(ScreenLight::Red));
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(HeaderOf(program.Eeproms(), 3), kWipedOldHeader);
}

TEST(WindowStart, WithoutQorvelDllSaysWhatIsMissingAndWhatToInstall)
{
    // A folder with the program alone: no QORVEL.dll beside it, none in the system folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kv4810-alone-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kProgram, folder / kProgram.filename(),
                               std::filesystem::copy_options::overwrite_existing);
    {
        RunningProgram program(folder / kProgram.filename(), "old@0");
        const HWND box = program.WaitForTopLevel(L"#32770", 20s);
        ASSERT_NE(box, nullptr) << "no message box";
        const std::wstring message = RunningProgram::TextOf(GetDlgItem(box, 0xFFFF));
        EXPECT_NE(message.find(L"QORVEL.dll was not found"), std::wstring::npos);
        EXPECT_NE(message.find(L"driver package"), std::wstring::npos);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(program.WaitForExit(20s), std::optional<DWORD>(2));
    }
    std::filesystem::remove_all(folder);
}

TEST(WindowStart, ASecondCopyLeavesTheFirstOneAlone)
{
    RunningProgram first(kProgram, "old@0");
    ASSERT_NE(first.WaitForWindow(), nullptr);
    RunningProgram second(kProgram, "old@0");
    EXPECT_EQ(second.WaitForExit(20s), std::optional<DWORD>(0));
    EXPECT_EQ(first.Close(), 0u);
}

} // namespace
