// SPDX-License-Identifier: MIT
// --update: the window's update road for each board asked for, one board after another.
#pragma once

#include "RunCommandLine.h"

#include <string>

int RunUpdate(const Command& command, CommandLineContext& context);

// What the user reads on standard error when no board is found, and when boards cannot be
// opened for lack of permission; both end with what the device library advises, if anything.
void TellNoBoard(CommandLineContext& context);
void TellNoPermission(CommandLineContext& context);
// What TellNoPermission says.
std::string NoPermissionNotice();
