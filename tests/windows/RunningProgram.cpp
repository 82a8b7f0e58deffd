// SPDX-License-Identifier: MIT
#include "RunningProgram.h"

#include "ControlIds.h"

#include <algorithm>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPoll = 100ms;

struct Search {
    DWORD Process;
    const wchar_t* WindowClass;
    HWND Found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM context)
{
    auto& search = *reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    if (owner != search.Process || !IsWindowVisible(window) || std::wstring(name) != search.WindowClass)
        return TRUE;
    search.Found = window;
    return FALSE;
}

BOOL CALLBACK Collect(HWND child, LPARAM context)
{
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(child);
    return TRUE;
}

std::vector<HWND> Descendants(HWND window)
{
    std::vector<HWND> children;
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&children));
    return children;
}

// A mouse event at screen point `at`, as the mouse itself would report it.
void Mouse(DWORD flags, POINT at)
{
    constexpr int kAbsoluteRange = 65535;
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(at.x, kAbsoluteRange, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(at.y, kAbsoluteRange, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
    std::this_thread::sleep_for(50ms);
}

} // namespace

RunningProgram::RunningProgram(const std::filesystem::path& program, const std::string& rack,
                               const std::filesystem::path& folder)
    : dump_(std::filesystem::temp_directory_path() /
            ("kv4810-window-" + std::to_string(GetCurrentProcessId()) + ".txt"))
{
    std::filesystem::remove(dump_);
    SetEnvironmentVariableA("QORVEL_SIM_RACK", rack.c_str());
    SetEnvironmentVariableW(L"QORVEL_SIM_EEPROM_DUMP", dump_.c_str());
    STARTUPINFOW startup{sizeof(startup)};
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                   (folder.empty() ? program.parent_path() : folder).c_str(), &startup, &process_);
}

RunningProgram::~RunningProgram()
{
    if (process_.hProcess == nullptr)
        return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    std::filesystem::remove(dump_);
}

HWND RunningProgram::WaitForTopLevel(const wchar_t* windowClass, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    do {
        Search search{process_.dwProcessId, windowClass, nullptr};
        EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
        if (search.Found != nullptr)
            return search.Found;
        std::this_thread::sleep_for(kPoll);
    } while (Clock::now() < deadline);
    return nullptr;
}

HWND RunningProgram::WaitForWindow(std::chrono::milliseconds timeout)
{
    window_ = WaitForTopLevel(win32ui::kMainWindowClass, timeout);
    return window_;
}

HWND RunningProgram::Control(int id) const
{
    for (const HWND child : Descendants(window_))
        if (GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

// GetWindowText does not ask a control of another process for its text; WM_GETTEXT does.
std::wstring RunningProgram::TextOf(HWND control)
{
    std::wstring text(static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(control, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::wstring RunningProgram::Text(int id) const
{
    return TextOf(Control(id));
}

std::vector<HWND> RunningProgram::DeviceButtons() const
{
    std::vector<HWND> buttons;
    for (const HWND child : Descendants(window_))
        if (GetDlgCtrlID(child) >= win32ui::kFirstDeviceButtonId)
            buttons.push_back(child);
    std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
    return buttons;
}

int RunningProgram::Ink(HWND control)
{
    RECT bounds;
    GetWindowRect(control, &bounds);
    constexpr int kBorder = 3;
    // Well below the button face, so that the grey edge pixels of smoothed text count too.
    constexpr int kDark = 200;
    const HDC screen = GetDC(nullptr);
    int ink = 0;
    for (int y = bounds.top + kBorder; y < bounds.bottom - kBorder; ++y) {
        for (int x = bounds.left + kBorder; x < bounds.right - kBorder; ++x) {
            const COLORREF pixel = GetPixel(screen, x, y);
            ink += (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel)) / 3 < kDark;
        }
    }
    ReleaseDC(nullptr, screen);
    return ink;
}

HWND RunningProgram::Focus() const
{
    GUITHREADINFO info{sizeof(info)};
    GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
    return info.hwndFocus;
}

ScreenLight RunningProgram::Light() const
{
    RECT lamp;
    GetWindowRect(Control(win32ui::kLightImageId), &lamp);
    const HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, (lamp.left + lamp.right) / 2, (lamp.top + lamp.bottom) / 2);
    ReleaseDC(nullptr, screen);
    const int red = GetRValue(pixel);
    const int green = GetGValue(pixel);
    const int blue = GetBValue(pixel);
    constexpr int kMargin = 40;
    if (green > red + kMargin && green > blue + kMargin)
        return ScreenLight::Green;
    if (blue > red + kMargin && blue > green + kMargin)
        return ScreenLight::Blue;
    if (red > green + kMargin && red > blue + kMargin)
        return ScreenLight::Red;
    return ScreenLight::None;
}

void RunningProgram::Click(HWND control)
{
    RECT bounds;
    GetWindowRect(control, &bounds);
    const POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    Mouse(0, middle);
    Mouse(MOUSEEVENTF_LEFTDOWN, middle);
    Mouse(MOUSEEVENTF_LEFTUP, middle);
    // Off the window, so that no tooltip comes up over what a test reads off the screen.
    Mouse(0, {0, 0});
}

void RunningProgram::PressKey(WORD key)
{
    INPUT input[2]{};
    for (INPUT& stroke : input) {
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = key;
    }
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
    std::this_thread::sleep_for(200ms);
}

bool RunningProgram::WaitForLight(ScreenLight light, std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    while (Light() != light) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

bool RunningProgram::WaitForMemo(const std::wstring& text, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Text(win32ui::kBlurbMemoId) != text) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::optional<DWORD> RunningProgram::WaitForExit(std::chrono::milliseconds timeout)
{
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

DWORD RunningProgram::Close()
{
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return WaitForExit(20s).value_or(STILL_ACTIVE);
}

EepromDump RunningProgram::Eeproms() const
{
    return ReadEepromDump(dump_);
}
