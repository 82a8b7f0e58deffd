// SPDX-License-Identifier: MIT
// The Windows program: one window that lists the KV-4810 boards and rewrites their ID, over the
// maker's QORVEL.dll. The command line is its console twin's (ConsoleMain.cpp): a window program
// cannot print to the console it was typed in and have that console wait for its exit status.
#include "CommandLine.h"
#include "MainWindow.h"
#include "QorvelDll.h"
#include "SingleInstance.h"
#include "SingleInstanceMutex.h"
#include "UpdateLog.h"
#include "UpdaterMutex.h"
#include "Win32View.h"
#include "WindowsProgram.h"

#include <windows.h>

#include <commctrl.h>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr wchar_t kProgramName[] = L"KV-4810 ID updater";
constexpr int kNoDeviceLibrary = 2;
constexpr wchar_t kUseConsoleTwin[] =
    L"kv4810-idupdate.exe is the window and takes no command. The command line is kv4810-idupdate.com: in "
    L"cmd.exe, in its folder, type kv4810-idupdate --help; in PowerShell, .\\kv4810-idupdate.com --help "
    L"(PowerShell runs nothing from the current folder without .\\).";

// Started with arguments, say where the command line is: in the console it was typed in, if
// there is one, else in a message box.
int PointToConsoleTwin()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            const std::wstring text = std::wstring(L"\r\n") + kUseConsoleTwin + L"\r\n";
            DWORD written = 0;
            WriteConsoleW(console, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
            CloseHandle(console);
            return kExitUsage;
        }
    }
    MessageBoxW(nullptr, kUseConsoleTwin, kProgramName, MB_OK | MB_ICONINFORMATION);
    return kExitUsage;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    if (const std::optional<std::wstring> problem = qorvel_dll::RestrictDllSearch()) {
        MessageBoxW(nullptr, problem->c_str(), kProgramName, MB_OK | MB_ICONERROR);
        return kNoDeviceLibrary;
    }
    if (__argc > 1)
        return PointToConsoleTwin();

    // Themed controls, from the Common Controls 6 the manifest asks for.
    const INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    const win32ui::SingleInstanceMutex instanceMutex;
    switch (instanceMutex.Earlier()) {
    case win32ui::EarlierCopy::ThisSession:
        // Raised, the first copy's window says it all.
        if (!win32ui::RaiseFirstCopy())
            MessageBoxW(nullptr, win32ui::Wide(window::kAlreadyRunningText).c_str(), kProgramName,
                        MB_OK | MB_ICONINFORMATION);
        return 0;
    case win32ui::EarlierCopy::OtherSession:
        MessageBoxW(nullptr, win32ui::kRunningInAnotherSessionText, kProgramName, MB_OK | MB_ICONINFORMATION);
        return 0;
    case win32ui::EarlierCopy::None: break;
    }
    if (const std::optional<std::wstring> problem = qorvel_dll::Load()) {
        MessageBoxW(nullptr, problem->c_str(), kProgramName, MB_OK | MB_ICONERROR);
        return kNoDeviceLibrary;
    }
    win32ui::UpdaterMutex updaterLock;
    // The maker's library says nothing of where boards are: the log's location field stays empty.
    UpdateLog log(WindowsLogFile(), std::cerr);
    const Program program = BuildWindowsProgram(log, updaterLock);
    // A simulated QORVEL.dll's notice is shown by the first scan, before the window.
    win32ui::MainWindow window(instance, program);
    ShowWindow(window.Handle(), show);
    UpdateWindow(window.Handle());
    return window.Run();
}
