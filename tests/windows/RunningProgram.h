// SPDX-License-Identifier: MIT
// The Windows program started as a user starts it, with a simulated rack, and its window read
// and driven from outside as a user sees and drives it: controls found by their IDs, texts
// read with GetWindowText, the light read from the screen's pixels, clicks made with the real
// mouse pointer.
#pragma once

#include "EepromDump.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class ScreenLight { None, Blue, Green, Red };

class RunningProgram {
public:
    // Starts `program` with QORVEL_SIM_RACK set to `rack` and the EEPROM dump going to a file
    // of its own, in `folder` (by default the program's own) as its current folder.
    RunningProgram(const std::filesystem::path& program, const std::string& rack,
                   const std::filesystem::path& folder = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The program's main window once it is shown, or null after `timeout`.
    HWND WaitForWindow(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // A top-level window of the program of class `windowClass`, or null after `timeout`.
    HWND WaitForTopLevel(const wchar_t* windowClass, std::chrono::milliseconds timeout);

    HWND Control(int id) const;
    std::wstring Text(int id) const;
    // The device buttons in list order.
    std::vector<HWND> DeviceButtons() const;
    static std::wstring TextOf(HWND control);
    // How many dark pixels the control shows inside its border: its caption drawn in bold
    // shows more than the same caption drawn plain. (Another process's font cannot be read.)
    static int Ink(HWND control);
    // The control that has the keyboard focus in the program.
    HWND Focus() const;
    ScreenLight Light() const;
    // Waits until the screen shows `light`, which the window paints when it next paints; false
    // after `timeout`.
    bool WaitForLight(ScreenLight light, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // Presses and releases the left button with the pointer at the middle of `control`, then
    // moves the pointer off to the screen's corner.
    static void Click(HWND control);
    // Presses and releases `key` on the keyboard, for the window that has the focus.
    static void PressKey(WORD key);
    // Waits until the memo reads `text`; false after `timeout`.
    bool WaitForMemo(const std::wstring& text, std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Closes the window and waits for the program to end; its exit code.
    DWORD Close();
    // Waits for the program to end by itself; its exit code, or none after `timeout`.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout);

    // The simulated boards' EEPROMs as the program's QORVEL.dll left them at exit, by index.
    EepromDump Eeproms() const;

private:
    PROCESS_INFORMATION process_{};
    std::filesystem::path dump_;
    HWND window_ = nullptr;
};
