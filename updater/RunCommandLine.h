// SPDX-License-Identifier: MIT
// The program's command-line mode: runs a command against the linked device library and returns
// the exit status, with no window and no display.
#pragma once

#include "BoardEvents.h"
#include "BoardPlaces.h"
#include "CommandLine.h"

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class UpdateLog;
class UpdaterLock;
class WatchPacing;

struct CommandLineContext {
    std::string Program;  // the name in --version, --help and messages
    BoardPlaces Places;
    std::ostream& Out;
    std::ostream& Err;
    bool ProgressLine = false;  // standard output is a terminal: show a board's progress in place
    UpdateLog* Log = nullptr;   // null: updates are not recorded (simulated boards)
    WatchPacing* Pacing = nullptr;  // null: --watch waits in real time and stops on Ctrl+C
    UpdaterLock* Lock = nullptr;    // held for --update and --watch; null: they need none
    // The device library's hot-plug events, which --watch scans on; empty where it has none.
    StartBoardEvents Events;
};

int RunCommand(const Command& command, CommandLineContext& context);

// The exit status of the command that `arguments` (argv without the program) give, a usage error
// told on context.Err; nothing when there is no command and the window is to open.
std::optional<int> RunArguments(std::span<const std::string_view> arguments, CommandLineContext& context);

// For main(): the exit status of the command given by argv[1...], or nothing when there is none
// and the window is to open. The log is kept when `keepLog` is set; updates hold `lock`, if any.
std::optional<int> RunCommandLine(int argc, char* argv[], const std::string& program, const BoardPlaces& places,
                                  bool keepLog, UpdaterLock* lock = nullptr, StartBoardEvents events = {});
