// SPDX-License-Identifier: MIT
#include "WindowsProgram.h"

#include "QorvelDll.h"
#include "SimulatedBoardsNotice.h"
#include "UpdateLog.h"

namespace {

bool SimulatedDllLoaded()
{
    const HMODULE dll = GetModuleHandleW(qorvel_dll::kFileName);
    return dll != nullptr && qorvel_dll::IsSimulated(dll);
}

} // namespace

Program BuildWindowsProgram(UpdateLog& log, UpdaterLock& lock)
{
    return BuildProgram({.Name = kWindowsProgramName,
                         .Backend = std::make_shared<qorvel_dll::DllBackend>(),
                         .Log = &log,
                         .Lock = &lock,
                         .Notice = SimulatedDllLoaded() ? kSimulatedBoardsNotice : ""});
}

std::filesystem::path WindowsLogFile()
{
    const std::filesystem::path log = UpdateLog::DefaultPath();
    return log.empty() || !SimulatedDllLoaded() ? log : log.parent_path() / L"simulated-updates.log";
}
