// SPDX-License-Identifier: MIT
// The program's command-line mode: runs a command against the program's device library and
// returns the exit status, with no window and no display.
#pragma once

#include "CommandLine.h"
#include "Program.h"

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

class WatchPacing;

struct CommandLineContext {
    // Its name, backend, log and lock; the lock is held for --update and --watch.
    const ::Program& Program;
    std::ostream& Out;
    std::ostream& Err;
    bool ProgressLine = false;     // standard output is a terminal that takes control sequences: show
                                   // a board's progress in place
    WatchPacing* Pacing = nullptr; // null: --watch waits in real time and stops on Ctrl+C
    bool OutTerminal = false;      // standard output is a terminal
    bool ErrTerminal = false;      // standard error is a terminal
};

// Starts a summary written to `summary` (context.Out or context.Err) on a line of its own when a
// stop was typed at the terminal it goes to: the terminal echoed "^C" where its cursor stood.
void StartSummary(std::ostream& summary, const CommandLineContext& context, bool stopped);

// The exit status of the command that `arguments` (argv without the program) give, a usage error
// told on context.Err; nothing when there is no command and the window is to open.
std::optional<int> RunArguments(std::span<const std::string_view> arguments, CommandLineContext& context);

// For main(): the exit status of the command `program` is given by argv[1...], or nothing when
// there is none and the window is to open.
std::optional<int> RunCommandLine(int argc, char* argv[], const Program& program);

// The same for a command line parsed already, by a main that needs the command before it can
// build its program (the Windows console twin binds QORVEL.dll only for commands that reach boards).
std::optional<int> RunCommandLine(const std::variant<Command, UsageError>& parsed, const Program& program);
