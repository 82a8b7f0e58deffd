// SPDX-License-Identifier: MIT
#include "Win32View.h"

#include "Containers.h"
#include "ControlIds.h"
#include "Dpi.h"
#include "ScanBoards.h"
#include "WindowLayout.h"

#include <commctrl.h>

namespace win32ui {

namespace {

constexpr DWORD kNoticeStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Designed pixels: the notice's lines wrap at this width, inside this margin.
constexpr int kNoticeTextWidth = 360;
constexpr int kNoticeMargin = 12;

// Tells assistive tools that `control` changed what it says.
void Announce(HWND control, DWORD event)
{
    NotifyWinEvent(event, control, OBJID_CLIENT, CHILDID_SELF);
}

// Windows leaves Escape unanswered in a message box without a Cancel button; in the question it
// answers No, as in every other Yes/No question.
LRESULT CALLBACK EscapeIsNo(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(box, IDNO);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(box, EscapeIsNo, id);
    return DefSubclassProc(box, message, wParam, lParam);
}

// The hook AskYesNo sets while its box is up: the only dialog that comes up then is the box.
LRESULT CALLBACK TeachEscapeNo(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t windowClass[8] = {};
        if (GetClassNameW(window, windowClass, 8) > 0 && lstrcmpW(windowClass, L"#32770") == 0)
            SetWindowSubclass(window, EscapeIsNo, 1, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Takes every queued message in [first, last] off the queue unhandled.
void Drop(UINT first, UINT last)
{
    MSG message;
    while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {}
}

} // namespace

std::wstring Wide(std::string_view text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

bool Win32View::ScanRunning() const
{
    return scanRunning_;
}

void Win32View::SetScanRunning(bool running)
{
    // Setting the timer again restarts its period.
    if (running)
        SetTimer(controls_.Window, kScanTimerId, static_cast<UINT>(kScanPeriod.count()), nullptr);
    else
        KillTimer(controls_.Window, kScanTimerId);
    scanRunning_ = running;
}

void Win32View::AddToolTip(HWND button, std::string_view text)
{
    if (!IsWindow(toolTips_))
        toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, controls_.Window, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    std::wstring wide = Wide(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = controls_.Window;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = wide.data(); // the control keeps a copy
    SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32View::RebuildDeviceButtons(const std::vector<window::DeviceButton>& buttons)
{
    for (const HWND button : deviceButtons_)
        DestroyWindow(button);
    deviceButtons_.clear();
    for (const window::DeviceButton& made : buttons) {
        const int id = kFirstDeviceButtonId + static_cast<int>(deviceButtons_.size());
        // Placed by LayOutDeviceButtons below.
        const HWND button = CreateChild(L"BUTTON", Wide(made.Caption).c_str(), WS_TABSTOP | BS_PUSHBUTTON, 0,
                                        controls_.DeviceScroll, id, {});
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        SetWindowLongPtrW(button, GWLP_USERDATA, static_cast<LONG_PTR>(made.Device));
        AddToolTip(button, made.Description);
        deviceButtons_.push_back(button);
    }
    LayOutDeviceButtons(controls_.DeviceScroll);
}

std::size_t Win32View::DeviceButtonCount() const
{
    return deviceButtons_.size();
}

void Win32View::SetFonts(HFONT font, HFONT boldFont)
{
    for (const HWND button : deviceButtons_) {
        const bool bold = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)) == boldFont_;
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(bold ? boldFont : font), TRUE);
    }
    if (IsWindow(noticeWindow_))
        SendMessageW(GetDlgItem(noticeWindow_, kNoticeTextId), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    font_ = font;
    boldFont_ = boldFont;
}

void Win32View::SetDeviceButtonBold(std::size_t position, bool bold)
{
    SendMessageW(deviceButtons_.at(position), WM_SETFONT, reinterpret_cast<WPARAM>(bold ? boldFont_ : font_), TRUE);
}

std::uint32_t Win32View::DeviceOfButton(std::size_t position) const
{
    return static_cast<std::uint32_t>(GetWindowLongPtrW(deviceButtons_.at(position), GWLP_USERDATA));
}

void Win32View::FocusUpdateButton()
{
    SetFocus(controls_.UpdateButton);
}

void Win32View::SetDetectLabel(std::string_view text)
{
    SetWindowTextW(controls_.DetectLabel, Wide(text).c_str());
}

void Win32View::SetUpdateEnabled(bool enabled)
{
    EnableWindow(controls_.UpdateButton, enabled);
}

void Win32View::ShowText(std::string_view text)
{
    SetWindowTextW(controls_.BlurbMemo, Wide(text).c_str());
    Announce(controls_.BlurbMemo, EVENT_OBJECT_VALUECHANGE);
}

void Win32View::SetLightName(std::string_view name)
{
    // The owner-drawn light shows no text: its window text is its name for assistive tools.
    SetWindowTextW(controls_.LightImage, Wide(name).c_str());
    Announce(controls_.LightImage, EVENT_OBJECT_NAMECHANGE);
}

void Win32View::ShowLight(window::Light light)
{
    light_ = light;
    InvalidateRect(controls_.LightImage, nullptr, TRUE);
}

void Win32View::Repaint()
{
    RedrawWindow(controls_.Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Win32View::DiscardPendingInput()
{
    Drop(WM_KEYFIRST, WM_KEYLAST);
    Drop(WM_MOUSEFIRST, WM_MOUSELAST);
    Drop(WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK);
}

void Win32View::ShowNotice(std::string_view notice)
{
    if (notice.empty()) {
        if (IsWindow(noticeWindow_))
            ShowWindow(noticeWindow_, SW_HIDE);
        return;
    }
    // A window of its own beside the main one, not a message box: the scan goes on meanwhile.
    if (!IsWindow(noticeWindow_)) {
        RegisterWindowClass(GetModuleHandleW(nullptr), kNoticeWindowClass, DefWindowProcW);
        noticeWindow_ =
            CreateWindowExW(WS_EX_TOOLWINDOW, kNoticeWindowClass, kNoticeCaption, kNoticeStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, 0, controls_.Window, nullptr, GetModuleHandleW(nullptr), nullptr);
        CreateChild(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, noticeWindow_, kNoticeTextId, {});
    }
    const HWND text = GetDlgItem(noticeWindow_, kNoticeTextId);
    const std::wstring wide = Wide(notice);
    SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SetWindowTextW(text, wide.c_str());
    FitNotice(wide);
    ShowWindow(noticeWindow_, SW_SHOWNOACTIVATE);
}

void Win32View::FitNotice(const std::wstring& text)
{
    const int dpi = WindowDpi(controls_.Window);
    const window::WindowLayout layout(dpi);
    const int margin = layout.Scaled(kNoticeMargin);
    RECT bounds{0, 0, layout.Scaled(kNoticeTextWidth), 0};
    const HDC dc = GetDC(noticeWindow_);
    const HGDIOBJ old = SelectObject(dc, font_);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(noticeWindow_, dc);
    MoveWindow(GetDlgItem(noticeWindow_, kNoticeTextId), margin, margin, bounds.right, bounds.bottom, TRUE);
    const RECT frame = FrameForClient({0, 0, bounds.right + 2 * margin, bounds.bottom + 2 * margin}, kNoticeStyle, dpi);
    SetWindowPos(noticeWindow_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Win32View::AskYesNo(std::string_view caption, std::string_view question)
{
    // The box is made inside MessageBoxW: a hook on this thread meets it as it comes up.
    const HHOOK hook = SetWindowsHookExW(WH_CBT, TeachEscapeNo, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(controls_.Window, Wide(question).c_str(), Wide(caption).c_str(),
                                   MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
    UnhookWindowsHookEx(hook);
    return answer == IDYES;
}

} // namespace win32ui
