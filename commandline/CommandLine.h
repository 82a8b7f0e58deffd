// SPDX-License-Identifier: MIT
// The program's command line: no argument opens the window, a command runs without one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a script can test after a command. Where several apply, the lowest line wins.
enum ExitStatus : int {
    kExitSuccess = 0, // listed, or every board asked for updated (or left alone by "all")
    kExitUsage = 2,
    kExitNoBoard = 3,    // no board, no permission, no USB
    kExitSomeFailed = 1, // an update failed, or a stop left boards not begun
    kExitRefused = 4,    // a board named was not written for what it is (new-style, no KV-4810)
    kExitNotFound = 5,   // an index or place named holds no board
};

struct Command {
    enum class Kind { Window, List, Update, Inspect, Watch, Help, Version };
    Kind What = Kind::Window;
    bool Json = false;                  // --json: one object per board or event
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

// The text of --help, for the program named `program` over a device library that says where
// boards are plugged in (`placesKnown`), or not: then --at is not offered.
std::string UsageText(std::string_view program, bool placesKnown);
