// SPDX-License-Identifier: MIT
// The program's one window in Win32: the designed controls at their designed places, scaled
// to the screen's DPI, the scan timer, and the handlers that pass the timer and the clicks to
// the window rules, with the window state the rules keep.
#pragma once

#include "LightBitmaps.h"
#include "Win32View.h"
#include "WindowLayout.h"
#include "WindowRules.h"

#include <windows.h>

#include <memory>

namespace win32ui {

class MainWindow {
public:
    // Makes the window of `program` and its controls and runs the first scan; the window is not
    // shown yet.
    MainWindow(HINSTANCE instance, const Program& program);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return window_; }

    // Runs the message loop until the window is closed, with the keyboard handling of a dialog
    // (Tab between controls, Alt with an underlined character presses its button).
    int Run();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void FormCreate();
    // The message font at the layout's DPI and its bold twin, given to every control.
    void MakeFonts();
    void MakeControls();
    void LayOut(int width, int height);
    // The window moved to a screen of another DPI: everything scaled anew, in `suggested`.
    void ChangeDpi(int dpi, const RECT& suggested);
    void OnCommand(int id);
    void DrawLight(const DRAWITEMSTRUCT& item) const;

    HWND window_ = nullptr;
    window::WindowLayout layout_;
    Controls controls_;
    HWND detectPanel_ = nullptr;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    std::unique_ptr<LightBitmaps> lights_;
    std::unique_ptr<Win32View> view_;
    window::WindowState state_;
};

} // namespace win32ui
