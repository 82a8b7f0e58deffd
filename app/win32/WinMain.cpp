// SPDX-License-Identifier: MIT
// The Windows program: one window that lists the KV-4810 boards and rewrites their ID, over the
// maker's QORVEL.dll.
#include "MainWindow.h"
#include "QorvelDll.h"
#include "SimulatedBoardsAdvice.h"
#include "SingleInstance.h"
#include "SingleInstanceMutex.h"
#include "Win32View.h"

#include <windows.h>

#include <commctrl.h>

namespace {

constexpr wchar_t kProgramName[] = L"KV-4810 ID updater";
constexpr int kNoDeviceLibrary = 2;

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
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
    case win32ui::EarlierCopy::None:
        break;
    }
    if (const std::wstring problem = qorvel_dll::Load(); !problem.empty()) {
        MessageBoxW(nullptr, problem.c_str(), kProgramName, MB_OK | MB_ICONERROR);
        return kNoDeviceLibrary;
    }
    // Shown by the first scan, before the window: the boards listed are not real.
    SimulatedBoardsAdvice simulated;
    if (qorvel_dll::IsSimulated(GetModuleHandleW(qorvel_dll::kFileName)))
        window::SetDeviceAdvice(&simulated);
    win32ui::MainWindow window(instance);
    ShowWindow(window.Handle(), show);
    UpdateWindow(window.Handle());
    return window.Run();
}
