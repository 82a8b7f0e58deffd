// SPDX-License-Identifier: MIT
// The program's command line: no argument opens the window, a command runs without one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a script can test after a command.
enum ExitStatus : int {
    kExitSuccess = 0, // listed, or every board asked for updated
    kExitSomeFailed = 1,
    kExitUsage = 2,
    kExitNoBoard = 3, // no board, no permission, no USB
};

struct Command {
    enum class Kind { Window, List, Update, Inspect, Watch, Help, Version };
    Kind What = Kind::Window;
    bool Json = false;                  // --list, --inspect and --watch with --json
    bool AllBoards = false;             // --update all, --inspect all
    std::vector<std::uint32_t> Devices; // --update INDEX..., in the order given, without repeats
    std::string Location;               // --update --at LOCATION: the board plugged in there
    bool Force = false;                 // --update also rewrites new-style boards
    unsigned Count = 0;                 // --watch --count N: end after N boards; 0: until stopped
};

struct UsageError {
    std::string Message;
};

std::variant<Command, UsageError> ParseCommandLine(std::span<const std::string_view> arguments);

// True for the commands that talk to the boards (--list, --update, --inspect, --watch).
bool ReachesBoards(const Command& command);

// The text of --help, for the program named `program`.
std::string UsageText(std::string_view program);
