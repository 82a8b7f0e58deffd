// SPDX-License-Identifier: MIT
#include "Containers.h"

#include "ControlIds.h"
#include "Dpi.h"
#include "WindowLayout.h"

#include <algorithm>

namespace win32ui {

namespace {

constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kScrollBoxClass[] = L"TScrollBox";

int ButtonHeight(HWND scrollBox)
{
    return window::WindowLayout(WindowDpi(scrollBox)).DeviceButtonHeight();
}

// Messages a child sends its parent about itself, which the main window answers.
bool ForwardedToParent(UINT message)
{
    switch (message) {
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: return true;
    default: return false;
    }
}

LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ForwardedToParent(message))
        return SendMessageW(GetParent(panel), message, wParam, lParam);
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(panel, &paint);
        RECT edge;
        GetClientRect(panel, &edge);
        DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
        EndPaint(panel, &paint);
        return 0;
    }
    return DefWindowProcW(panel, message, wParam, lParam);
}

int ScrollPosition(HWND scrollBox)
{
    SCROLLINFO info{sizeof(info), SIF_POS};
    GetScrollInfo(scrollBox, SB_VERT, &info);
    return info.nPos;
}

void ScrollTo(HWND scrollBox, int position)
{
    SCROLLINFO info{sizeof(info), SIF_POS};
    info.nPos = position;
    SetScrollInfo(scrollBox, SB_VERT, &info, TRUE);
    LayOutDeviceButtons(scrollBox);
}

// The new position for a scroll bar request, before clamping to the range.
int Scrolled(HWND scrollBox, WORD request)
{
    SCROLLINFO info{sizeof(info), SIF_ALL};
    GetScrollInfo(scrollBox, SB_VERT, &info);
    switch (request) {
    case SB_LINEUP: return info.nPos - ButtonHeight(scrollBox);
    case SB_LINEDOWN: return info.nPos + ButtonHeight(scrollBox);
    case SB_PAGEUP: return info.nPos - static_cast<int>(info.nPage);
    case SB_PAGEDOWN: return info.nPos + static_cast<int>(info.nPage);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return info.nTrackPos;
    case SB_TOP: return info.nMin;
    case SB_BOTTOM: return info.nMax;
    default: return info.nPos;
    }
}

LRESULT CALLBACK ScrollBoxProc(HWND scrollBox, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ForwardedToParent(message))
        return SendMessageW(GetParent(scrollBox), message, wParam, lParam);
    switch (message) {
    case WM_SIZE: LayOutDeviceButtons(scrollBox); return 0;
    case WM_VSCROLL: ScrollTo(scrollBox, Scrolled(scrollBox, LOWORD(wParam))); return 0;
    case WM_MOUSEWHEEL:
        ScrollTo(scrollBox,
                 ScrollPosition(scrollBox) - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * ButtonHeight(scrollBox));
        return 0;
    default: return DefWindowProcW(scrollBox, message, wParam, lParam);
    }
}

HWND CreateContainer(const wchar_t* windowClass, DWORD exStyle, HWND parent, int id, const RECT& bounds)
{
    // WS_EX_CONTROLPARENT lets Tab and the Alt accelerators reach the controls inside.
    return CreateChild(windowClass, L"", WS_CLIPCHILDREN, exStyle | WS_EX_CONTROLPARENT, parent, id, bounds);
}

} // namespace

void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HICON icon)
{
    WNDCLASSW windowClass{};
    windowClass.hIcon = icon;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
}

HWND CreateChild(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, HWND parent, int id,
                 const RECT& bounds)
{
    return CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, bounds.left, bounds.top,
                           bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

void RegisterContainerClasses(HINSTANCE instance)
{
    RegisterWindowClass(instance, kPanelClass, PanelProc);
    RegisterWindowClass(instance, kScrollBoxClass, ScrollBoxProc);
}

HWND CreatePanel(HWND parent, int id, const RECT& bounds)
{
    return CreateContainer(kPanelClass, 0, parent, id, bounds);
}

HWND CreateScrollBox(HWND parent, int id, const RECT& bounds)
{
    return CreateContainer(kScrollBoxClass, WS_EX_CLIENTEDGE, parent, id, bounds);
}

void LayOutDeviceButtons(HWND scrollBox)
{
    const int height = ButtonHeight(scrollBox);
    int count = 0;
    while (GetDlgItem(scrollBox, kFirstDeviceButtonId + count) != nullptr)
        ++count;
    RECT client;
    GetClientRect(scrollBox, &client);
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE};
    info.nMax = std::max(0, count * height - 1);
    info.nPage = static_cast<UINT>(client.bottom);
    SetScrollInfo(scrollBox, SB_VERT, &info, TRUE);
    // The scroll bar may have come or gone with the new range, changing the width.
    GetClientRect(scrollBox, &client);
    const int top = -ScrollPosition(scrollBox);
    for (int position = 0; position < count; ++position)
        SetWindowPos(GetDlgItem(scrollBox, kFirstDeviceButtonId + position), nullptr, 0, top + position * height,
                     client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace win32ui
