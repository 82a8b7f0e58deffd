// SPDX-License-Identifier: MIT
#include "MainWindow.h"

#include "Containers.h"
#include "ControlIds.h"

#include <algorithm>
#include <exception>

namespace win32ui {

namespace {

constexpr int kClientWidth = 385;
constexpr int kClientHeight = 193;
constexpr int kPanelWidth = 129;
constexpr int kMemoHeight = 64;
constexpr int kScrollWidth = 113;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

RECT Bounds(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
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

} // namespace

MainWindow::MainWindow(HINSTANCE instance) : font_(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)))
{
    boldFont_ = BoldOf(font_);
    RegisterContainerClasses(instance);
    RegisterWindowClass(instance, kMainWindowClass, WindowProc);

    RECT frame = Bounds(0, 0, kClientWidth, kClientHeight);
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centred on the screen; WM_CREATE runs the first scan before the window is shown.
    CreateWindowExW(0, kMainWindowClass, kMainWindowTitle, kWindowStyle, work.left + (work.right - work.left - width) / 2,
                    work.top + (work.bottom - work.top - height) / 2, width, height, nullptr, nullptr, instance, this);
}

MainWindow::~MainWindow()
{
    if (IsWindow(window_))
        DestroyWindow(window_);
    DeleteObject(boldFont_);
}

int MainWindow::Run()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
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
        MakeControls();
        Guarded(window_, [this] { FormCreate(); });
        return 0;
    case WM_SIZE:
        LayOut(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == Win32View::kScanTimerId) {
            Guarded(window_, [this] {
                window::WindowState state = UnitState();
                window::RunScanCycle(*view_, state);
            });
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            Guarded(window_, [this, wParam] { OnCommand(LOWORD(wParam)); });
        return 0;
    case WM_DRAWITEM:
        DrawLight(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // The read-only memo keeps the colour of an editable one.
        if (reinterpret_cast<HWND>(lParam) == controls_.blurbMemo) {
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
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::MakeControls()
{
    controls_.window = window_;
    detectPanel_ = CreatePanel(window_, kDetectPanelId, Bounds(kClientWidth - kPanelWidth, 0, kPanelWidth,
                                                                kClientHeight - kMemoHeight));
    controls_.detectLabel = MakeControl(L"STATIC", L"<detect state>", SS_CENTER, 0, detectPanel_, kDetectLabelId,
                                        Bounds(8, 8, kScrollWidth, 17), font_);
    controls_.deviceScroll = CreateScrollBox(detectPanel_, kDeviceScrollId, Bounds(8, 24, kScrollWidth, 97));
    controls_.updateButton = MakeControl(L"BUTTON", L"&Update", WS_TABSTOP | BS_PUSHBUTTON, 0, window_,
                                         kUpdateButtonId, Bounds(40, 56, 81, 25), font_);
    controls_.lightImage = MakeControl(L"STATIC", L"", SS_OWNERDRAW, 0, window_, kLightImageId,
                                       Bounds(152, 32, kLampSize, kLampSize), font_);
    controls_.blurbMemo = MakeControl(L"EDIT", L"", WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                      WS_EX_CLIENTEDGE, window_, kBlurbMemoId,
                                      Bounds(0, kClientHeight - kMemoHeight, kClientWidth, kMemoHeight), font_);
    // Tab order: UpdateButton, the panel with the device buttons, BlurbMemo.
    SetWindowPos(detectPanel_, controls_.updateButton, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(controls_.blurbMemo, detectPanel_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    view_ = std::make_unique<Win32View>(controls_, font_, boldFont_);
}

void MainWindow::FormCreate()
{
    window::WindowState state = UnitState();
    window::ForceRebuild(state);
    lights_ = std::make_unique<LightBitmaps>();
    view_->SetScanRunning(true);
    window::RunScanCycle(*view_, state);
}

void MainWindow::LayOut(int width, int height)
{
    // The memo keeps the bottom, the panel the right edge above it; the scroll box follows the
    // panel's height; the light and the Update button stay where they are.
    const int panelHeight = std::max(0, height - kMemoHeight);
    MoveWindow(controls_.blurbMemo, 0, panelHeight, width, kMemoHeight, TRUE);
    MoveWindow(detectPanel_, width - kPanelWidth, 0, kPanelWidth, panelHeight, TRUE);
    MoveWindow(controls_.deviceScroll, 8, 24, kScrollWidth, std::max(0, panelHeight - 32), TRUE);
}

void MainWindow::OnCommand(int id)
{
    window::WindowState state = UnitState();
    if (id == kUpdateButtonId) {
        window::RunUpdateCommand(*view_, state);
        return;
    }
    const int position = id - kFirstDeviceButtonId;
    if (position >= 0 && static_cast<std::size_t>(position) < view_->DeviceButtonCount())
        window::SelectDeviceButton(*view_, state, static_cast<std::size_t>(position));
}

void MainWindow::DrawLight(const DRAWITEMSTRUCT& item) const
{
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (lights_ && view_->Light())
        lights_->Draw(item.hDC, item.rcItem, *view_->Light());
}

window::WindowState MainWindow::UnitState()
{
    return {lastOldMask_, lastNewMask_, lastCorruptMask_, selectedIndex_, keepBlurb_, shownNotice_};
}

} // namespace win32ui
