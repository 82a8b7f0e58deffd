// SPDX-License-Identifier: MIT
#include "MainWindow.h"

#include "Containers.h"
#include "ControlIds.h"
#include "Dpi.h"
#include "ResourceIds.h"

#include <exception>

namespace win32ui {

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

RECT Rect(const window::Bounds& bounds)
{
    return {bounds.Left, bounds.Top, bounds.Left + bounds.Width, bounds.Top + bounds.Height};
}

void Place(HWND control, const window::Bounds& bounds)
{
    MoveWindow(control, bounds.Left, bounds.Top, bounds.Width, bounds.Height, TRUE);
}

void SetFont(HWND control, HFONT font)
{
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

HWND MakeControl(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, HWND parent, int id,
                 const RECT& bounds, HFONT font)
{
    const HWND control = CreateChild(windowClass, text, style, exStyle, parent, id, bounds);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

HFONT BoldOf(HFONT font)
{
    LOGFONTW face{};
    GetObjectW(font, sizeof(face), &face);
    face.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&face);
}

// The platform's default handling of an error inside a handler: say it and go on.
template <typename Handler>
void Guarded(HWND window, Handler handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        MessageBoxA(window, error.what(), "Form1", MB_OK | MB_ICONERROR);
    }
}

// Enter on a button of the window that has the focus presses it, as Space does; the dialog
// keyboard handling alone would press no button, the window having no default one.
bool PressesFocusedButton(HWND window, const MSG& message)
{
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN)
        return false;
    const HWND focus = GetFocus();
    wchar_t windowClass[16] = {};
    if (focus == nullptr || !IsChild(window, focus) || GetClassNameW(focus, windowClass, 16) == 0 ||
        lstrcmpiW(windowClass, L"Button") != 0)
        return false;
    SendMessageW(focus, BM_CLICK, 0, 0);
    return true;
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance, const Program& program)
{
    state_.Program = program;
    RegisterContainerClasses(instance);
    RegisterWindowClass(instance, kMainWindowClass, WindowProc, LoadIconW(instance, MAKEINTRESOURCEW(KV4810_ICON_ID)));
    // WM_CREATE lays the controls out at the DPI of the window's screen and runs the first scan;
    // then the window takes its size at that DPI, centred on the screen, still hidden.
    CreateWindowExW(0, kMainWindowClass, kMainWindowTitle, kWindowStyle, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    const RECT frame =
        FrameForClient({0, 0, layout_.ClientWidth(), layout_.ClientHeight()}, kWindowStyle, layout_.Dpi());
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

MainWindow::~MainWindow()
{
    if (IsWindow(window_))
        DestroyWindow(window_);
    DeleteObject(font_);
    DeleteObject(boldFont_);
}

int MainWindow::Run()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (PressesFocusedButton(window_, message))
            continue;
        if (!IsDialogMessageW(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        layout_ = window::WindowLayout(WindowDpi(window_));
        MakeFonts();
        MakeControls();
        Guarded(window_, [this] { FormCreate(); });
        // Focus rectangles show from the start, not only once the user pressed a key.
        SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
        return 0;
    case WM_SIZE: LayOut(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_GETMINMAXINFO: {
        // Made smaller, the window would lay its controls over one another.
        const RECT frame =
            FrameForClient({0, 0, layout_.ClientWidth(), layout_.ClientHeight()}, kWindowStyle, layout_.Dpi());
        auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
        limits.ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_TIMER:
        if (wParam == Win32View::kScanTimerId) {
            Guarded(window_, [this] { window::RunScanCycle(*view_, state_); });
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            Guarded(window_, [this, wParam] { OnCommand(LOWORD(wParam)); });
        return 0;
    case WM_DPICHANGED: ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_DRAWITEM: DrawLight(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_CTLCOLORSTATIC:
        // The read-only memo keeps the colour of an editable one.
        if (reinterpret_cast<HWND>(lParam) == controls_.BlurbMemo) {
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_DESTROY:
        view_->SetScanRunning(false);
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        break;
    default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::MakeFonts()
{
    const HFONT oldFont = font_;
    const HFONT oldBold = boldFont_;
    font_ = CreateMessageFont(layout_.Dpi());
    boldFont_ = BoldOf(font_);
    if (view_) {
        view_->SetFonts(font_, boldFont_);
        for (const HWND control : {controls_.DetectLabel, controls_.UpdateButton, controls_.BlurbMemo})
            SetFont(control, font_);
    }
    DeleteObject(oldFont);
    DeleteObject(oldBold);
}

void MainWindow::MakeControls()
{
    // Placed by LayOut at the first WM_SIZE: the panel and what follows the window's size.
    const window::ResizedBounds resized = layout_.Resized(layout_.ClientWidth(), layout_.ClientHeight());
    controls_.Window = window_;
    detectPanel_ = CreatePanel(window_, kDetectPanelId, Rect(resized.DetectPanel));
    controls_.DetectLabel = MakeControl(L"STATIC", L"<detect state>", SS_CENTER, 0, detectPanel_, kDetectLabelId,
                                        Rect(resized.DetectLabel), font_);
    controls_.DeviceScroll = CreateScrollBox(detectPanel_, kDeviceScrollId, Rect(resized.DeviceScroll));
    controls_.UpdateButton = MakeControl(L"BUTTON", L"&Update", WS_TABSTOP | BS_PUSHBUTTON, 0, window_, kUpdateButtonId,
                                         Rect(layout_.UpdateButton()), font_);
    controls_.LightImage =
        MakeControl(L"STATIC", L"", SS_OWNERDRAW, 0, window_, kLightImageId, Rect(layout_.LightImage()), font_);
    controls_.BlurbMemo = MakeControl(L"EDIT", L"", WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                      WS_EX_CLIENTEDGE, window_, kBlurbMemoId, Rect(resized.BlurbMemo), font_);
    // Tab order: UpdateButton, the panel with the device buttons, BlurbMemo.
    SetWindowPos(detectPanel_, controls_.UpdateButton, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(controls_.BlurbMemo, detectPanel_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    view_ = std::make_unique<Win32View>(controls_, font_, boldFont_);
}

void MainWindow::FormCreate()
{
    lights_ = std::make_unique<LightBitmaps>(layout_.LampSize());
    window::StartScanning(*view_, state_);
}

void MainWindow::LayOut(int width, int height)
{
    const window::ResizedBounds resized = layout_.Resized(width, height);
    Place(controls_.BlurbMemo, resized.BlurbMemo);
    Place(detectPanel_, resized.DetectPanel);
    Place(controls_.DetectLabel, resized.DetectLabel);
    Place(controls_.DeviceScroll, resized.DeviceScroll);
}

void MainWindow::ChangeDpi(int dpi, const RECT& suggested)
{
    layout_ = window::WindowLayout(dpi);
    MakeFonts();
    lights_ = std::make_unique<LightBitmaps>(layout_.LampSize());
    Place(controls_.UpdateButton, layout_.UpdateButton());
    Place(controls_.LightImage, layout_.LightImage());
    // The new frame brings WM_SIZE, which places the rest.
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    LayOutDeviceButtons(controls_.DeviceScroll);
}

void MainWindow::OnCommand(int id)
{
    if (id == kUpdateButtonId) {
        window::RunUpdateCommand(*view_, state_);
        return;
    }
    const int position = id - kFirstDeviceButtonId;
    if (position >= 0 && static_cast<std::size_t>(position) < view_->DeviceButtonCount())
        window::SelectDeviceButton(*view_, state_, static_cast<std::size_t>(position));
}

void MainWindow::DrawLight(const DRAWITEMSTRUCT& item) const
{
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (lights_ && view_->Light())
        lights_->Draw(item.hDC, item.rcItem, *view_->Light());
}

} // namespace win32ui
