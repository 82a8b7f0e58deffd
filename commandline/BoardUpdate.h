// SPDX-License-Identifier: MIT
// One board's update as the command line runs it (--update and --watch): the window's road, a
// progress line on a terminal, and what came of it in the words the command line prints.
#pragma once

#include "BoardListing.h"
#include "IDProgram.h"
#include "JsonText.h"
#include "RunCommandLine.h"
#include "UpdateRoad.h"

#include <optional>
#include <string>
#include <string_view>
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

// What a command line's failure text ends with, after what failed: what to do next. The window's
// "click Update again" names a button a command line does not have. --update and --inspect are
// run again; a station tries a failed board again once it is replugged.
inline constexpr char kRunAgainGuidance[] = "; run the command again to retry, or see Support in the README for help.";
inline constexpr char kReplugGuidance[] = "; replug the board to retry, or see Support in the README for help.";

// Runs the road for `board` and adds its line to the log, if the program keeps one. A failure's
// text ends with `guidance`. On a terminal (context.ProgressLine) its progress shows in one line,
// cleared again before this returns, so that the caller's line about the board takes its place.
BoardUpdate UpdateBoard(const ListedBoard& board, CommandLineContext& context, const char* guidance,
                        Confirmation confirmation = Confirmation::None);

// The command that writes `board` whatever its EEPROM holds: by its USB location, or, where the
// library cannot say where boards are, by index while it is the only board listed that reports its product ID.
std::string ConfirmingCommand(const ListedBoard& board, const std::string& program);

// Why the road refuses `board`, whose EEPROM holds `holds`, and the command that writes it all the
// same.
std::string NotKv4810Text(const ListedBoard& board, const std::string& holds, const std::string& program);

// "updated", "failed" or "skipped": the event --json gives for what an update came to.
std::string_view UpdateEventName(BoardUpdate::Outcome outcome);

// How a JSON line about a board starts, for --update and --watch: "event", "index", "location" and
// "text" (the words of the line). Members already in `members` stay as they are.
void AddBoardEventJson(JsonMembers& members, const ListedBoard& board, std::string_view event, const std::string& text);
// What an update adds to it: a failure's "stage" and "code", and "header_before" and "header_after".
void AddUpdateJson(JsonMembers& members, const BoardUpdate& update);
