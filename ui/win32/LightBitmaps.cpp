// SPDX-License-Identifier: MIT
#include "LightBitmaps.h"

#include "LampColours.h"
#include "LampSymbols.h"
#include "WindowLayout.h"

#include <algorithm>

namespace win32ui {

namespace {

constexpr COLORREF kTransparent = RGB(0, 0, 0);
constexpr int kDesignedBitmapSize = 64;

HBITMAP BlackBitmap(int size)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A fresh DIB section is all zeros: black.
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

LampColour ColourOf(window::Light light)
{
    switch (light) {
    case window::Light::Blue: return kBlueLampColour;
    case window::Light::Green: return kGreenLampColour;
    case window::Light::Red: return kRedLampColour;
    }
    return kRedLampColour;
}

COLORREF Scaled(const LampColour& colour, int percent)
{
    const auto part = [percent](int value) { return static_cast<BYTE>(std::clamp(value * percent / 100, 1, 255)); };
    return RGB(part(colour.Red), part(colour.Green), part(colour.Blue));
}

// Brighter towards the centre, like lit glass; a darker rim. No pixel of it is pure black.
// Drawn for the lamp of the design, 66 pixels, and scaled to `size`.
void DrawLamp(HDC dc, const LampColour& colour, int size)
{
    constexpr int kDesignedSize = 66;
    constexpr int kRings = 6;
    constexpr int kInset = 3;
    const auto scaled = [size](int designed) { return MulDiv(designed, size, kDesignedSize); };
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    SetDCBrushColor(dc, Scaled(colour, 45));
    Ellipse(dc, scaled(kInset), scaled(kInset), scaled(kDesignedSize - kInset), scaled(kDesignedSize - kInset));
    for (int ring = 0; ring < kRings; ++ring) {
        const int inset = kInset + 2 + ring * 4;
        SetDCBrushColor(dc, Scaled(colour, 80 + ring * 12));
        Ellipse(dc, scaled(inset - ring), scaled(inset - ring), scaled(kDesignedSize - inset - ring),
                scaled(kDesignedSize - inset - ring));
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// The light's symbol in white over its lamp, drawn for `size` as DrawLamp is.
void DrawSymbol(HDC dc, window::Light light, int size)
{
    const auto scaled = [size](int designed) { return MulDiv(designed, size, window::design::kLightImage.Width); };
    const LOGBRUSH white{BS_SOLID, RGB(255, 255, 255), 0};
    const HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                  static_cast<DWORD>(scaled(kLampSymbolWidth)), &white, 0, nullptr);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    for (const LampStroke& stroke : LampSymbol(light)) {
        MoveToEx(dc, scaled(stroke.FromX), scaled(stroke.FromY), nullptr);
        // A stroke to its own start draws nothing; one pixel on, it draws the round dot.
        LineTo(dc, scaled(stroke.ToX) + (stroke.ToX == stroke.FromX && stroke.ToY == stroke.FromY), scaled(stroke.ToY));
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// How much larger the lamp is drawn than shown: averaging each block of pixels down smooths its
// edges, which GDI's own ellipses and lines do not.
constexpr int kSupersampling = 4;

// The lamp of `light` at `size`, anti-aliased, into `dc` at (0, 0) over what it holds.
void DrawSmoothLamp(HDC dc, window::Light light, int size)
{
    const int large = size * kSupersampling;
    const HBITMAP canvas = BlackBitmap(large);
    const HDC big = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(big, canvas);
    DrawLamp(big, ColourOf(light), large);
    DrawSymbol(big, light, large);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, size, size, big, 0, 0, large, large, SRCPAINT);
    SelectObject(big, old);
    DeleteDC(big);
    DeleteObject(canvas);
}

} // namespace

HBITMAP CreateLightBitmap()
{
    return BlackBitmap(kDesignedBitmapSize);
}

void CopyLampInto(window::Light light, HBITMAP& bitmap, int lampSize)
{
    const HBITMAP grown = BlackBitmap(lampSize);
    const HDC from = CreateCompatibleDC(nullptr);
    const HDC to = CreateCompatibleDC(nullptr);
    const HGDIOBJ oldFrom = SelectObject(from, bitmap);
    const HGDIOBJ oldTo = SelectObject(to, grown);
    BitBlt(to, 0, 0, kDesignedBitmapSize, kDesignedBitmapSize, from, 0, 0, SRCCOPY);
    DrawSmoothLamp(to, light, lampSize);
    SelectObject(to, oldTo);
    SelectObject(from, oldFrom);
    DeleteDC(to);
    DeleteDC(from);
    DeleteObject(bitmap);
    bitmap = grown;
}

LightBitmaps::LightBitmaps(int lampSize) : lampSize_(lampSize)
{
    // Made in the order green, blue, red and filled blue, green, red, as the form does.
    for (const window::Light light : {window::Light::Green, window::Light::Blue, window::Light::Red})
        bitmaps_[static_cast<std::size_t>(light)] = CreateLightBitmap();
    for (const window::Light light : {window::Light::Blue, window::Light::Green, window::Light::Red})
        CopyLampInto(light, bitmaps_[static_cast<std::size_t>(light)], lampSize_);
}

LightBitmaps::~LightBitmaps()
{
    for (const HBITMAP bitmap : bitmaps_)
        DeleteObject(bitmap);
}

void LightBitmaps::Draw(HDC dc, const RECT& area, window::Light light) const
{
    const HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, bitmaps_[static_cast<std::size_t>(light)]);
    GdiTransparentBlt(dc, area.left, area.top, lampSize_, lampSize_, source, 0, 0, lampSize_, lampSize_, kTransparent);
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace win32ui
