// SPDX-License-Identifier: MIT
// The containers of the main window: the raised panel at its right edge and, inside it, the
// scroll box that holds the column of device buttons. Both pass their children's
// notifications (clicks, colours) up to the main window, which handles them all.
#pragma once

#include <windows.h>

namespace win32ui {

// A window class with the arrow cursor and the colour of a dialog, and `icon` if not null.
void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HICON icon = nullptr);

// A visible child control of `parent` with the given ID and bounds in the parent's client area.
HWND CreateChild(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, HWND parent, int id,
                 const RECT& bounds);

// Registers the two container window classes once per process.
void RegisterContainerClasses(HINSTANCE instance);

HWND CreatePanel(HWND parent, int id, const RECT& bounds);
HWND CreateScrollBox(HWND parent, int id, const RECT& bounds);

// Lays out the scroll box's device buttons (IDs kFirstDeviceButtonId upwards, in list order)
// as a column as wide as its client area, each as high as the layout says at the scroll box's
// DPI, and sets its scroll range to fit them.
void LayOutDeviceButtons(HWND scrollBox);

} // namespace win32ui
