// SPDX-License-Identifier: MIT
// The status light's bitmaps: a round lamp drawn on black, black being shown transparent so the
// lamp sits on the window's own colour.
#pragma once

#include "WindowView.h"

#include <windows.h>

#include <array>

namespace win32ui {

// A 64 x 64, 32-bit, all-black bitmap; the caller owns it.
HBITMAP CreateLightBitmap();

// Grows `bitmap` to `lampSize` square (the new area black) and draws the lamp of `light` at
// (0, 0) over it, drawn for that size.
void CopyLampInto(window::Light light, HBITMAP& bitmap, int lampSize);

// The blue, green and red light bitmaps, made once for the window's DPI.
class LightBitmaps {
public:
    explicit LightBitmaps(int lampSize);
    ~LightBitmaps();
    LightBitmaps(const LightBitmaps&) = delete;
    LightBitmaps& operator=(const LightBitmaps&) = delete;

    // Draws the light into `area` of `dc`, its black surround left out.
    void Draw(HDC dc, const RECT& area, window::Light light) const;

private:
    int lampSize_;
    std::array<HBITMAP, 3> bitmaps_{}; // by window::Light
};

} // namespace win32ui
