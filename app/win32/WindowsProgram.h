// SPDX-License-Identifier: MIT
// The Windows programs, the window and its console twin, built alike: over QORVEL.dll as bound
// by qorvel_dll::Load (nothing bound yet: no boards), recording updates in the user's update log
// and holding the updater lock they share.
#pragma once

#include "Program.h"

#include <filesystem>

// What the command line calls the programs, as typed in cmd.exe or PowerShell.
inline constexpr char kWindowsProgramName[] = "kv4810-idupdate";

// The notice is the simulated boards' one when the QORVEL.dll loaded is the simulator. Log and
// lock must outlive the program.
Program BuildWindowsProgram(UpdateLog& log, UpdaterLock& lock);

// Where the programs record their updates, once QORVEL.dll is bound: the user's update log, or,
// over the simulated QORVEL.dll, a log of its own beside it (simulated-updates.log), so that the
// updates of boards that do not exist never enter the record of real ones. Empty where the
// system does not say.
std::filesystem::path WindowsLogFile();
