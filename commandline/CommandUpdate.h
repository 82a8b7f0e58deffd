// SPDX-License-Identifier: MIT
// --update: the window's update road for each board asked for, one board after another.
#pragma once

#include "BoardListing.h"
#include "RunCommandLine.h"

#include <string>
#include <vector>

int RunUpdate(const Command& command, CommandLineContext& context);

// What the user reads on standard error when no board is found, and when boards cannot be
// opened for lack of permission; both end with what the device library advises, if anything.
void TellNoBoard(CommandLineContext& context);
void TellNoPermission(CommandLineContext& context);
// For each bare controller listed, on standard error: that it may be another product, and the
// command that writes it as a KV-4810 whatever its EEPROM holds.
void TellBareControllers(const std::vector<ListedBoard>& boards, CommandLineContext& context);
// What TellNoPermission says, from what the device library tells (`backend`).
std::string NoPermissionNotice(const Backend& backend);
