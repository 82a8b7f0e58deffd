// SPDX-License-Identifier: MIT
// Dots per inch on every Windows the program supports: each monitor's own where Windows has it
// (Windows 10 from version 1607), otherwise the system's. The functions of the newer systems are
// looked up at run time, so that the program still starts on Windows 7 and 8.
#pragma once

#include <windows.h>

namespace win32ui {

// The DPI the window is shown at.
int WindowDpi(HWND window);

// The system's message font at `dpi`; the caller owns it.
HFONT CreateMessageFont(int dpi);

// The outer bounds of a window with `style` whose client area is `client`, at `dpi`.
RECT FrameForClient(RECT client, DWORD style, int dpi);

} // namespace win32ui
