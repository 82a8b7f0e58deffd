// SPDX-License-Identifier: MIT
// The containers of the main window: the raised panel at its right edge and, inside it, the
// scroll box that holds the column of device buttons. Both pass their children's
// notifications (clicks, colours) up to the main window, which handles them all.
#pragma once

#include <windows.h>

namespace win32ui {

inline constexpr int kDeviceButtonHeight = 24;

// Registers the two container window classes once per process.
void RegisterContainerClasses(HINSTANCE instance);

HWND CreatePanel(HWND parent, int id, const RECT& bounds);
HWND CreateScrollBox(HWND parent, int id, const RECT& bounds);

// Lays out the scroll box's device buttons (IDs kFirstDeviceButtonId upwards, in list order)
// as a column as wide as its client area, and sets its scroll range to fit them.
void LayOutDeviceButtons(HWND scrollBox);

} // namespace win32ui
