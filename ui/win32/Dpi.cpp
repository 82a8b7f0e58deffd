// SPDX-License-Identifier: MIT
#include "Dpi.h"

namespace win32ui {

namespace {

// A function of user32 that older systems lack, or null.
template <typename Fn>
Fn User32(const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int SystemDpi()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

} // namespace

int WindowDpi(HWND window)
{
    static const auto getDpiForWindow = User32<decltype(&GetDpiForWindow)>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0)
            return static_cast<int>(dpi);
    }
    return SystemDpi();
}

HFONT CreateMessageFont(int dpi)
{
    static const auto forDpi = User32<decltype(&SystemParametersInfoForDpi)>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi))) {
        return CreateFontIndirectW(&metrics.lfMessageFont);
    }
    // Without it the metrics are the system DPI's.
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

RECT FrameForClient(RECT client, DWORD style, int dpi)
{
    static const auto forDpi = User32<decltype(&AdjustWindowRectExForDpi)>("AdjustWindowRectExForDpi");
    if (forDpi == nullptr || !forDpi(&client, style, FALSE, 0, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&client, style, FALSE, 0);
    return client;
}

} // namespace win32ui
