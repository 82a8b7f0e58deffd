// SPDX-License-Identifier: MIT
// The Windows program end to end under Wine on a real X server: started as a user starts it,
// over the simulated QORVEL.dll, read through the Win32 API and driven by the mouse pointer.
#include "BackgroundProgram.h"
#include "ControlIds.h"
#include "Dpi.h"
#include "IDProgram.h"
#include "LocalAppData.h"
#include "ProgramFolder.h"
#include "RunningProgram.h"
#include "SimulatedBoardsNotice.h"
#include "SingleInstanceMutex.h"
#include "UpdateFailureText.h"
#include "UpdaterLock.h"
#include "UserMutex.h"
#include "Win32View.h"
#include "WindowLayout.h"
#include "WindowTextsCore.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <algorithm>
#include <cstdlib>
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

// The buttons' ink once their painting has settled, when two readings a tenth of a second apart
// agree: a window that has just appeared, or a button that has just changed, may still be drawn,
// which under emulation takes long enough to be read half done.
std::vector<int> SettledInk(const std::vector<HWND>& buttons)
{
    std::vector<int> ink = Ink(buttons);
    for (int reading = 0; reading < 50; ++reading) {
        std::this_thread::sleep_for(100ms);
        std::vector<int> again = Ink(buttons);
        if (again == ink)
            break;
        ink = std::move(again);
    }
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
    const char* Name;
    const char* Rack;
    std::vector<std::wstring> Captions;
    const char* Label;
    const char* Text;
    ScreenLight Light;
    bool UpdateEnabled;
};

void PrintTo(const ListingCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Which boards the rules list and what they say of them is tested over a recording view
// (tests/behaviour, run under Wine too); these two cases check what the Win32 window makes of
// it: boards listed, and none.
class WindowListing : public testing::TestWithParam<ListingCase> {};

TEST_P(WindowListing, ShowsTheRackBoardsWithCaptionsLabelTextAndLight)
{
    const ListingCase& expected = GetParam();
    RunningProgram program(kProgram, expected.Rack);
    const HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr) << "the window did not appear";
    EXPECT_EQ(Captions(program.DeviceButtons()), expected.Captions);
    EXPECT_EQ(program.Text(win32ui::kDetectLabelId), Wide(expected.Label));
    EXPECT_EQ(program.Text(win32ui::kBlurbMemoId), Wide(expected.Text));
    EXPECT_EQ(IsWindowEnabled(program.Control(win32ui::kUpdateButtonId)) != FALSE, expected.UpdateEnabled);
    EXPECT_TRUE(program.WaitForLight(expected.Light));
    EXPECT_EQ(program.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowListing,
                         testing::Values(ListingCase{"OneOfEachClass",
                                                     "old@0,new@2,corrupt@5",
                                                     {L"Old @&0", L"New @&2", L"??? @&5"},
                                                     window::kDetectedLabel,
                                                     window::kCorruptBoardText,
                                                     ScreenLight::Green,
                                                     true},
                                         ListingCase{"NoBoard",
                                                     "already-new@1,foreign@2",
                                                     {},
                                                     window::kNoneDetectedLabel,
                                                     window::kNoBoardText,
                                                     ScreenLight::Red,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Left, top, right and bottom, to compare a control's rectangle with the layout's bounds.
std::vector<LONG> Edges(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

std::vector<LONG> Edges(const window::Bounds& bounds)
{
    return {bounds.Left, bounds.Top, bounds.Left + bounds.Width, bounds.Top + bounds.Height};
}

// At Wine's default 96 DPI, the design's own DPI.
TEST(WindowGeometry, ClientAreaAndControlsSitWhereDesigned)
{
    const window::WindowLayout layout;
    RunningProgram program(kProgram, "old@0");
    const HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, layout.ClientWidth());
    EXPECT_EQ(client.bottom, layout.ClientHeight());
    const window::ResizedBounds resized = layout.Resized(layout.ClientWidth(), layout.ClientHeight());
    EXPECT_EQ(Edges(ClientBounds(program.Control(win32ui::kUpdateButtonId), window)), Edges(layout.UpdateButton()));
    EXPECT_EQ(Edges(ClientBounds(program.Control(win32ui::kLightImageId), window)), Edges(layout.LightImage()));
    EXPECT_EQ(Edges(ClientBounds(program.Control(win32ui::kBlurbMemoId), window)), Edges(resized.BlurbMemo));
    EXPECT_EQ(Edges(ClientBounds(program.Control(win32ui::kDetectPanelId), window)), Edges(resized.DetectPanel));
    const RECT button = ClientBounds(program.DeviceButtons().at(0), window);
    EXPECT_EQ(button.bottom - button.top, layout.DeviceButtonHeight());
    EXPECT_EQ(program.Close(), 0u);
}

// Wine takes the screen's DPI from this value when a program starts. Set for one test, and the
// value before it put back after it.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key_, nullptr);
        DWORD size = sizeof(old_);
        had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
               ERROR_SUCCESS;
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
    ~LogPixels()
    {
        if (had_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof(old_));
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;

private:
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool had_ = false;
};

// Within a pixel of the designed bounds times DPI/96.
void ExpectScaled(const RECT& actual, const window::Bounds& designed, int dpi, const char* what)
{
    const std::vector<LONG> edges = Edges(designed);
    const std::vector<LONG> got = Edges(actual);
    for (std::size_t i = 0; i < edges.size(); ++i)
        EXPECT_LE(std::abs(got[i] * window::kDesignDpi - edges[i] * dpi), window::kDesignDpi)
            << what << ": edge " << i << " is " << got[i] << ", designed " << edges[i] << " at 96 DPI";
}

class WindowDpi : public testing::TestWithParam<int> {};

TEST_P(WindowDpi, EveryControlIsTheDesignedRectangleTimesDpiOver96)
{
    const int dpi = GetParam();
    const LogPixels screen(static_cast<DWORD>(dpi));
    RunningProgram program(kProgram, "old@0,new@2");
    const HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr);
    // The layout as designed, at 96 DPI.
    const window::WindowLayout design;
    const window::ResizedBounds resized = design.Resized(design.ClientWidth(), design.ClientHeight());
    RECT client;
    GetClientRect(window, &client);
    ExpectScaled(client, {0, 0, design.ClientWidth(), design.ClientHeight()}, dpi, "client area");
    ExpectScaled(ClientBounds(program.Control(win32ui::kUpdateButtonId), window), design.UpdateButton(), dpi, "Update");
    ExpectScaled(ClientBounds(program.Control(win32ui::kLightImageId), window), design.LightImage(), dpi, "light");
    ExpectScaled(ClientBounds(program.Control(win32ui::kBlurbMemoId), window), resized.BlurbMemo, dpi, "memo");
    const HWND panel = program.Control(win32ui::kDetectPanelId);
    ExpectScaled(ClientBounds(panel, window), resized.DetectPanel, dpi, "panel");
    ExpectScaled(ClientBounds(program.Control(win32ui::kDetectLabelId), panel), resized.DetectLabel, dpi, "label");
    ExpectScaled(ClientBounds(program.Control(win32ui::kDeviceScrollId), panel), resized.DeviceScroll, dpi,
                 "scroll box");
    const std::vector<HWND> buttons = program.DeviceButtons();
    ASSERT_EQ(buttons.size(), 2u);
    const HWND scroll = program.Control(win32ui::kDeviceScrollId);
    // As wide as the scroll box's client area, whatever its edge; as high as designed.
    RECT inside;
    GetClientRect(scroll, &inside);
    const int buttonHeight = design.DeviceButtonHeight();
    ExpectScaled(ClientBounds(buttons[1], scroll),
                 {0, buttonHeight, static_cast<int>(inside.right) * window::kDesignDpi / dpi, buttonHeight}, dpi,
                 "second device button");
    // The lamp is drawn for its size: lit at the middle of the control at every DPI.
    EXPECT_TRUE(program.WaitForLight(ScreenLight::Green));
    EXPECT_EQ(program.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowDpi, testing::Values(96, 144),
                         [](const auto& info) { return std::to_string(info.param) + "Dpi"; });

TEST(WindowStart, TheSimulatedDllIsAnnouncedOnceBeforeTheWindow)
{
    RunningProgram program(kProgram, "old@0");
    const HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr);
    // Made by the first scan, inside the window's creation: there by the time the window shows.
    const HWND notice = program.WaitForTopLevel(win32ui::kNoticeWindowClass, 0ms);
    ASSERT_NE(notice, nullptr) << "no notice";
    EXPECT_EQ(RunningProgram::TextOf(notice), win32ui::kNoticeCaption) << "a short caption";
    const HWND text = GetDlgItem(notice, win32ui::kNoticeTextId);
    EXPECT_EQ(RunningProgram::TextOf(text), Wide(kSimulatedBoardsNotice));
    // Sized to its text: every line of it shows.
    RECT shown;
    GetClientRect(text, &shown);
    // The window's font, made here: a font handle is the program's own.
    const HFONT font = win32ui::CreateMessageFont(window::kDesignDpi);
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    const std::wstring wide = Wide(kSimulatedBoardsNotice);
    RECT needed{0, 0, shown.right, 0};
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    EXPECT_GE(shown.bottom, needed.bottom);
    EXPECT_GT(needed.bottom, 0);
    // Once read and closed, it stays away while the window scans on.
    PostMessageW(notice, WM_CLOSE, 0, 0);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(program.WaitForTopLevel(win32ui::kNoticeWindowClass, 0ms), nullptr);
    EXPECT_EQ(program.Text(win32ui::kBlurbMemoId), Wide(window::kOldBoardText));
    EXPECT_EQ(program.Close(), 0u);
}

TEST(WindowUpdate, RealClicksSelectABoardAndUpdateIt)
{
    RunningProgram program(kProgram, "new@1,old@3");
    ASSERT_NE(program.WaitForWindow(), nullptr);
    const std::vector<HWND> buttons = program.DeviceButtons();
    ASSERT_EQ(Captions(buttons), (std::vector<std::wstring>{L"New @&1", L"Old @&3"}));
    const std::vector<int> oldSelected = SettledInk(buttons);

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
    // Until it is replugged the board still comes up old-style, but it holds the new identity:
    // the scans after the update list it as new-style and leave the result on screen.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Captions(program.DeviceButtons()), (std::vector<std::wstring>{L"New @&1", L"New @&3"}));
    EXPECT_EQ(program.Text(win32ui::kBlurbMemoId), Wide(window::kUpdatedText));
    EXPECT_EQ(program.Light(), ScreenLight::Green);
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(HeaderOf(program.Eeproms(), 3), kNewHeader);
}

// The window's updates go to the same log as the console twin's, in %LOCALAPPDATA%.
TEST(WindowUpdate, AddsItsLineToTheUpdateLog)
{
    const LocalAppData appData;
    RunningProgram program(kProgram, "old@3");
    ASSERT_NE(program.WaitForWindow(), nullptr);
    RunningProgram::Click(program.Control(win32ui::kUpdateButtonId));
    ASSERT_TRUE(program.WaitForMemo(Wide(window::kUpdatedText)));
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(appData.LogLines(),
              (std::vector<std::string>{"\told\tbegun\tbefore c047050751000000",
                                        "\told\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000"}));
}

struct FailedUpdateCase {
    const char* Name;
    const char* Rack;
    std::wstring Text;
    unsigned Index;
    std::vector<std::uint8_t> Header; // after the update
};

void PrintTo(const FailedUpdateCase& c, std::ostream* os)
{
    *os << c.Name;
}

class WindowFailedUpdate : public testing::TestWithParam<FailedUpdateCase> {};

TEST_P(WindowFailedUpdate, ShowsTheErrorUnderTheRedLightAndLeavesTheHeaderAsItShould)
{
    const FailedUpdateCase& c = GetParam();
    RunningProgram program(kProgram, c.Rack);
    ASSERT_NE(program.WaitForWindow(), nullptr);
    RunningProgram::Click(program.Control(win32ui::kUpdateButtonId));
    ASSERT_TRUE(program.WaitForMemo(c.Text + Wide(kRetryGuidance)));
    EXPECT_TRUE(program.WaitForLight(ScreenLight::Red));
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(HeaderOf(program.Eeproms(), c.Index), c.Header);
}

INSTANTIATE_TEST_SUITE_P(Boards, WindowFailedUpdate,
                         testing::Values(
                             // A failing write: wiped after the second failure.
                             FailedUpdateCase{"FailingWriteIsWiped", "old@3:fail-write=9", L"Error 9 on write", 3,
                                              kWipedOldHeader}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Over the maker's library a bare FX2 of another product is listed too. It is not written unless
// the user answers that it is a KV-4810, and then only while no other board listed reports its
// product ID.
struct QuestionCase {
    const char* Name;
    const char* Rack;
    enum class Reply { Yes, No, Escape } Reply;
    bool Written;
};

void PrintTo(const QuestionCase& c, std::ostream* os)
{
    *os << c.Name;
}

const std::vector<std::uint8_t> kForeignHeader{0x00, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x00};
constexpr char kForeignHolds[] = "a boot header for 0925:3881 (first byte 00)";

class WindowQuestion : public testing::TestWithParam<QuestionCase> {};

TEST_P(WindowQuestion, ARefusedBoardIsAskedAboutAndWrittenOnlyOnAYesThatCanBeTakenForIt)
{
    const QuestionCase& c = GetParam();
    RunningProgram program(kProgram, c.Rack);
    ASSERT_NE(program.WaitForWindow(), nullptr);
    RunningProgram::Click(program.Control(win32ui::kUpdateButtonId));

    const HWND box = program.WaitForTopLevel(L"#32770", 20s);
    ASSERT_NE(box, nullptr) << "no question";
    EXPECT_EQ(RunningProgram::TextOf(box), Wide(window::kWriteQuestionCaption));
    EXPECT_EQ(RunningProgram::TextOf(GetDlgItem(box, 0xFFFF)), Wide(window::WriteQuestion("", kForeignHolds)));
    const auto buttonKind = [box](int id) { return GetWindowLongW(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(buttonKind(IDNO), BS_DEFPUSHBUTTON) << "No is the default";
    EXPECT_EQ(buttonKind(IDYES), BS_PUSHBUTTON);
    EXPECT_EQ(program.Text(win32ui::kBlurbMemoId), Wide(window::NotWrittenText(kForeignHolds)))
        << "the refusal is on screen while the question is up";
    switch (c.Reply) {
    case QuestionCase::Reply::Yes: PostMessageW(box, WM_COMMAND, IDYES, 0); break;
    case QuestionCase::Reply::No: PostMessageW(box, WM_COMMAND, IDNO, 0); break;
    case QuestionCase::Reply::Escape: PostMessageW(GetDlgItem(box, IDNO), WM_KEYDOWN, VK_ESCAPE, 0); break;
    }

    if (c.Written) {
        ASSERT_TRUE(program.WaitForMemo(Wide(window::kUpdatedText)));
        EXPECT_TRUE(program.WaitForLight(ScreenLight::Green));
    } else {
        const std::wstring expected = c.Reply == QuestionCase::Reply::Yes ? Wide(window::NotConfirmedText(""))
                                                                          : Wide(window::NotWrittenText(kForeignHolds));
        ASSERT_TRUE(program.WaitForMemo(expected));
        EXPECT_TRUE(program.WaitForLight(ScreenLight::Red));
    }
    EXPECT_EQ(program.Close(), 0u);
    const EepromDump eeproms = program.Eeproms();
    EXPECT_EQ(HeaderOf(eeproms, 2), c.Written ? kNewHeader : kForeignHeader);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, WindowQuestion,
    testing::Values(QuestionCase{"YesWritesIt", "bare-foreign@2", QuestionCase::Reply::Yes, true},
                    QuestionCase{"NoWritesNothing", "bare-foreign@2", QuestionCase::Reply::No, false},
                    QuestionCase{"EscapeIsNo", "bare-foreign@2", QuestionCase::Reply::Escape, false},
                    QuestionCase{"YesBesideASecondBareControllerWritesNothing", "bare-foreign@2,bare-blank@4",
                                 QuestionCase::Reply::Yes, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// What the window announced to assistive tools: the control and the event.
std::vector<std::pair<HWND, DWORD>> gAnnounced;

void CALLBACK NoteAnnounced(HWINEVENTHOOK, DWORD event, HWND source, LONG, LONG, DWORD, DWORD)
{
    gAnnounced.emplace_back(source, event);
}

// What the Win32 window tells a user who does not see its colours or uses no mouse.
TEST(WindowAccessibility, TheLightIsNamedAndEveryChangeIsAnnounced)
{
    RunningProgram program(kProgram, "old@3");
    const HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr);
    const HWND light = program.Control(win32ui::kLightImageId);
    EXPECT_EQ(RunningProgram::TextOf(light), Wide(window::kReadyLightName)) << "its window text is its name";

    gAnnounced.clear();
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr,
                                               NoteAnnounced, 0, 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    RunningProgram::Click(program.Control(win32ui::kUpdateButtonId));
    ASSERT_TRUE(program.WaitForMemo(Wide(window::kUpdatedText)));
    // Out-of-context events come as messages to this thread.
    for (int round = 0; round < 20; ++round) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        std::this_thread::sleep_for(50ms);
    }
    UnhookWinEvent(hook);

    EXPECT_EQ(RunningProgram::TextOf(light), Wide(window::kUpdatedLightName));
    const auto told = [](HWND source, DWORD event) {
        return std::ranges::find(gAnnounced, std::pair{source, event}) != gAnnounced.end();
    };
    EXPECT_TRUE(told(program.Control(win32ui::kBlurbMemoId), EVENT_OBJECT_VALUECHANGE)) << "the memo's new text";
    EXPECT_TRUE(told(light, EVENT_OBJECT_NAMECHANGE)) << "the light's new name";
    EXPECT_EQ(program.Close(), 0u);
}

TEST(WindowAccessibility, TabReachesEachDeviceButtonAndEnterPressesIt)
{
    RunningProgram program(kProgram, "new@1,old@3");
    ASSERT_NE(program.WaitForWindow(), nullptr);
    const std::vector<HWND> buttons = program.DeviceButtons();
    ASSERT_EQ(buttons.size(), 2u);
    const std::vector<int> oldSelected = SettledInk(buttons);
    RunningProgram::Click(buttons[0]);
    ASSERT_EQ(program.Focus(), program.Control(win32ui::kUpdateButtonId));

    RunningProgram::PressKey(VK_TAB);
    RunningProgram::PressKey(VK_TAB);
    ASSERT_EQ(program.Focus(), buttons[1]) << "Update, then each device button";
    RunningProgram::PressKey(VK_RETURN);

    EXPECT_EQ(program.Focus(), program.Control(win32ui::kUpdateButtonId)) << "pressed: the focus goes to Update";
    EXPECT_EQ(SettledInk(buttons), oldSelected) << "the second board is selected again";
    EXPECT_EQ(program.Close(), 0u);
}

TEST(WindowAccessibility, TheWindowIsNeverSmallerThanDesigned)
{
    const window::WindowLayout layout;
    RunningProgram program(kProgram, "old@0");
    const HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr);
    SetWindowPos(window, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, layout.ClientWidth());
    EXPECT_EQ(client.bottom, layout.ClientHeight());
    EXPECT_EQ(program.Close(), 0u);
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

// A folder with the program alone, its QORVEL.dll elsewhere.
class LoneProgram {
public:
    explicit LoneProgram(const std::string& name)
        : root_(std::filesystem::temp_directory_path() /
                ("kv4810-" + name + "-" + std::to_string(GetCurrentProcessId())))
    {
        std::filesystem::create_directories(root_ / "program");
        std::filesystem::create_directories(root_ / "other");
        std::filesystem::copy_file(kProgram, Program(), std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(ProgramFolder() / "QORVEL.dll", Other() / "QORVEL.dll",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~LoneProgram()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    LoneProgram(const LoneProgram&) = delete;
    LoneProgram& operator=(const LoneProgram&) = delete;
    std::filesystem::path Program() const { return root_ / "program" / kProgram.filename(); }
    // The folder that holds QORVEL.dll.
    std::filesystem::path Other() const { return root_ / "other"; }

private:
    std::filesystem::path root_;
};

// PATH for one test, the value before it put back after it.
class PathVariable {
public:
    explicit PathVariable(const std::wstring& front)
    {
        GetEnvironmentVariableW(L"PATH", old_.data(), static_cast<DWORD>(old_.size()));
        SetEnvironmentVariableW(L"PATH", (front + L";" + old_.data()).c_str());
    }
    ~PathVariable() { SetEnvironmentVariableW(L"PATH", old_.data()); }
    PathVariable(const PathVariable&) = delete;
    PathVariable& operator=(const PathVariable&) = delete;

private:
    std::vector<wchar_t> old_ = std::vector<wchar_t>(32767);
};

TEST(WindowStart, QorvelDllInTheCurrentFolderIsNeverTaken)
{
    const LoneProgram alone("current-folder");
    const PathVariable path(L"."); // not even when PATH names the current folder
    RunningProgram program(alone.Program(), "old@0", alone.Other());
    const HWND box = program.WaitForTopLevel(L"#32770", 20s);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_NE(RunningProgram::TextOf(GetDlgItem(box, 0xFFFF)).find(L"QORVEL.dll was not found"), std::wstring::npos);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.WaitForExit(20s), std::optional<DWORD>(2));
}

// Under Wine every folder belongs to the user, never to the administration: a QORVEL.dll on PATH
// is never taken here, and the message names it. (Which owners and permissions pass is tested on
// security descriptors in windows_dll_tests.)
TEST(WindowStart, QorvelDllOnPathInAFolderTheUserCanChangeIsNotTakenAndNamed)
{
    const LoneProgram alone("path-folder");
    const PathVariable path(alone.Other().wstring());
    RunningProgram program(alone.Program(), "old@0");
    const HWND box = program.WaitForTopLevel(L"#32770", 20s);
    ASSERT_NE(box, nullptr) << "no message box";
    const std::wstring message = RunningProgram::TextOf(GetDlgItem(box, 0xFFFF));
    EXPECT_NE(message.find(L"QORVEL.dll was not found"), std::wstring::npos) << message;
    EXPECT_NE(message.find(L"Not taken, since users other than the administrators can change"), std::wstring::npos)
        << message;
    EXPECT_NE(message.find((alone.Other() / "QORVEL.dll").wstring()), std::wstring::npos) << message;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.WaitForExit(20s), std::optional<DWORD>(2));
}

TEST(WindowStart, TheFirstCopyHoldsTheMachineWideName)
{
    RunningProgram first(kProgram, "old@0");
    ASSERT_NE(first.WaitForWindow(), nullptr);
    const HANDLE machine = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\kv4810-idupdate");
    EXPECT_NE(machine, nullptr);
    if (machine != nullptr)
        CloseHandle(machine);
    EXPECT_EQ(first.Close(), 0u);
}

TEST(WindowStart, ACopyRunningInAnotherSessionIsNamedAndLeftAlone)
{
    // The user's copy in another session holds the machine's name but not this session's.
    const win32ui::UserMutex otherSession(L"Global\\kv4810-idupdate");
    ASSERT_NE(otherSession.Handle(), nullptr);
    RunningProgram second(kProgram, "old@0");
    const HWND box = second.WaitForTopLevel(L"#32770", 20s);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(RunningProgram::TextOf(GetDlgItem(box, 0xFFFF)), win32ui::kRunningInAnotherSessionText);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(second.WaitForExit(20s), std::optional<DWORD>(0));
}

// Another user who makes the machine's name first, however they make it, keeps no one's copy from
// starting. (Wine lets the test name another user as the owner; on Windows only that user could.)
TEST(WindowStart, TheMachinesNameMadeFirstByAnotherUserIsIgnored)
{
    const std::wstring other = L"S-1-5-21-0-0-0-2000";
    for (const bool shutOut : {false, true}) {
        SCOPED_TRACE(shutOut ? "open to that user alone" : "open to everyone");
        const std::wstring sddl = L"O:" + other + L"D:P(A;;GA;;;" + (shutOut ? other : L"WD") + L")";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(
            ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        const HANDLE squatted = CreateMutexW(&attributes, TRUE, L"Global\\kv4810-idupdate");
        LocalFree(descriptor);
        ASSERT_NE(squatted, nullptr);
        {
            RunningProgram program(kProgram, "old@0");
            EXPECT_NE(program.WaitForWindow(), nullptr);
            EXPECT_EQ(program.Close(), 0u);
        }
        ReleaseMutex(squatted);
        CloseHandle(squatted);
    }
}

// The window's Update while a console twin's --watch station runs: refused, the board untouched.
TEST(WindowUpdate, IsRefusedWhileAStationRunsAndTheBoardIsLeftAlone)
{
    BackgroundProgram station(ProgramFolder() / "kv4810-idupdate.com", L"--watch", "new@0");
    ASSERT_TRUE(station.WaitForOutput("Watching for KV-4810 boards")) << "the station did not start";
    RunningProgram program(kProgram, "old@3");
    ASSERT_NE(program.WaitForWindow(), nullptr);

    RunningProgram::Click(program.Control(win32ui::kUpdateButtonId));

    ASSERT_TRUE(program.WaitForMemo(Wide(kAnotherUpdaterText)));
    EXPECT_TRUE(program.WaitForLight(ScreenLight::Red));
    station.Kill();
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_NE(HeaderOf(program.Eeproms(), 3), kNewHeader);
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
