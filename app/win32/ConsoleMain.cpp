// SPDX-License-Identifier: MIT
// The Windows program's console twin, kv4810-idupdate.com: the command line of the Linux
// program (--list, --update, --help, --version, the same exit statuses and update log) over
// the maker's QORVEL.dll, bound the way the window program binds it. cmd.exe and PowerShell
// take it before kv4810-idupdate.exe when the extension is not typed; without a command it
// starts the window program beside it.
#include "CommandLine.h"
#include "QorvelDll.h"
#include "RunCommandLine.h"
#include "UpdateLog.h"
#include "UpdaterMutex.h"
#include "WindowsProgram.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// What the console shows, in the console's own code page.
std::string ForConsole(const std::wstring& text)
{
    const UINT codePage = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : CP_ACP;
    const int size =
        WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
    return narrow;
}

std::filesystem::path ThisProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// Typed without a command, as a double-click would start it: the window.
int OpenWindowProgram()
{
    const std::filesystem::path window = std::filesystem::path(ThisProgram()).replace_extension(L".exe");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(window.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "%s: cannot start the window program %s (Windows error %lu).\n", kWindowsProgramName,
                     ForConsole(window.wstring()).c_str(), GetLastError());
        return kExitSomeFailed;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return kExitSuccess;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::optional<std::wstring> dllSearchProblem = qorvel_dll::RestrictDllSearch();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto parsed = ParseCommandLine(arguments);
    if (const Command* command = std::get_if<Command>(&parsed)) {
        if (command->What == Command::Kind::Window)
            return OpenWindowProgram();
        // --help and --version need no device library.
        if (ReachesBoards(*command)) {
            if (const std::optional<std::wstring> problem = dllSearchProblem ? dllSearchProblem : qorvel_dll::Load()) {
                std::fprintf(stderr, "%s\n", ForConsole(*problem).c_str());
                return kExitNoBoard;
            }
        }
    }
    // The window's updates and this program's keep apart by the lock they share.
    win32ui::UpdaterMutex updaterLock;
    UpdateLog log(WindowsLogFile(), std::cerr);
    // Before anything else, a command that reaches boards tells of a simulated QORVEL.dll: a
    // demo's DLL left here by mistake would otherwise make every update "succeed" on boards that
    // do not exist.
    return RunCommandLine(parsed, BuildWindowsProgram(log, updaterLock)).value_or(kExitUsage);
}
