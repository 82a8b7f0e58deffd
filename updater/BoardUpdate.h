// SPDX-License-Identifier: MIT
// One board's update as the command line runs it (--update and --watch): the window's road, a
// progress line on a terminal, and what came of it in the words the command line prints.
#pragma once

#include "BoardListing.h"
#include "IDProgram.h"
#include "RunCommandLine.h"
#include "UpdateRoad.h"

#include <optional>
#include <string>
#include <vector>

struct BoardUpdate {
    enum class Outcome {
        Updated,
        Failed,
        NotKv4810, // the library would not write the EEPROM of a board that is no KV-4810
    };
    Outcome What = Outcome::Failed;
    UpdateResult Result;
    std::string Text; // "updated", the window's failure text on one line, or why nothing was written
    RoadOutcome Road; // all the road did, with the header before and after
};

// Runs the road for `board` and adds its line to the log, if the program keeps one. On a terminal
// (context.ProgressLine) its progress shows in one line, cleared again before this returns, so that the caller's line
// about the board takes its place.
BoardUpdate UpdateBoard(const ListedBoard& board, CommandLineContext& context,
                        Confirmation confirmation = Confirmation::None);

// The command that writes `board` whatever its EEPROM holds: by its USB location, or, where the
// library cannot say where boards are, by index while it is the only board listed that reports its product ID.
std::string ConfirmingCommand(const ListedBoard& board, const std::string& program);
