// SPDX-License-Identifier: MIT
// --watch: a station for many boards. Scans as soon as the device library tells of a board
// arriving or leaving, and once a second in any case (every kQuickScanPeriod where the library
// tells nothing), updates each old or corrupted board once as it appears, by the window's road,
// and confirms each updated board when it comes back at its place with the new identity. Ends
// on a stop request or when standard output cannot be written, after the board in progress, or
// with --count N once N boards were confirmed or failed.
#pragma once

#include "RunCommandLine.h"

int RunWatch(const Command& command, CommandLineContext& context);
