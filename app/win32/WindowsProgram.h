// SPDX-License-Identifier: MIT
// The Windows programs, the window and its console twin, built alike: over QORVEL.dll as bound
// by qorvel_dll::Load (nothing bound yet: no boards), recording updates in the user's update log
// and holding the updater lock they share.
#pragma once

#include "Program.h"

// What the command line calls the programs, as typed in cmd.exe or PowerShell.
inline constexpr char kWindowsProgramName[] = "kv4810-idupdate";

// The notice is the simulated boards' one when the QORVEL.dll loaded is the simulator. Log and
// lock must outlive the program.
Program BuildWindowsProgram(UpdateLog& log, UpdaterLock& lock);
