// SPDX-License-Identifier: MIT
#include "BoardUpdate.h"

#include "UpdateFailureText.h"
#include "UpdateLog.h"
#include "UpdateRoad.h"

#include <algorithm>
#include <ostream>

namespace {

// The texts may hold the window memo's line breaks; a terminal line has none.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    // Two CR LF pairs in a row have become four spaces by now; unique keeps the first space of
    // each run and erase cuts off the leftovers, so one space remains.
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
    return text;
}

std::string notWrittenText(const ListedBoard& board, const std::string& holds, const std::string& program)
{
    return "not written: not a KV-4810, its EEPROM holds " + holds + "; if it is one, " +
           ConfirmingCommand(board, program) + " writes it";
}

std::string failedText(const RoadOutcome& outcome)
{
    const std::string text = oneLine(UpdateFailureText(outcome.Result));
    return outcome.HeaderUnchanged() ? text + " (the EEPROM kept the header it held: write-protected, or no EEPROM)"
                                     : text;
}

// Shows, on a terminal, what is happening to the board being written, in one line that the
// board's result line then replaces.
class ProgressLine : public UpdateProgress {
public:
    ProgressLine(CommandLineContext& context, std::string name) : context_(context), name_(std::move(name))
    {
        // Shown from the start, because the overrides below speak up only after a failed attempt.
        Show("updating...");
    }
    ~ProgressLine() override
    {
        // Returns to the first column and erases without a newline, so the caller's next output
        // lands on the same row.
        if (context_.ProgressLine)
            context_.Out << "\r\x1b[K";
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Retrying(const UpdateResult&) override { Show("failed, retrying..."); }
    void FailedTwice(const UpdateResult&) override { Show("failed again..."); }

private:
    void Show(std::string_view what)
    {
        // The erase at the end wipes what a longer text left behind: "failed again..." is four
        // characters shorter than "failed, retrying...". The flush is needed because no newline
        // ends the line.
        if (context_.ProgressLine)
            context_.Out << '\r' << name_ << ": " << what << "\x1b[K" << std::flush;
    }

    CommandLineContext& context_;
    std::string name_;
};

} // namespace

std::string ConfirmingCommand(const ListedBoard& board, const std::string& program)
{
    if (board.Place.Location.empty())
        return program + " --update " + std::to_string(board.Device) +
               " --force (while it is the only board listed that reports its product ID)";
    return program + " --update --at \"" + board.Place.Location + "\" --force";
}

BoardUpdate UpdateBoard(const ListedBoard& board, CommandLineContext& context, Confirmation confirmation)
{
    ProgressLine progress(context, BoardName(board));
    RoadOutcome outcome = RunUpdateRoad(board.Device, context.Program,
                                        {board.Place.Location, ClassName(board.Finding.Class)}, progress, confirmation);
    BoardUpdate update{BoardUpdate::Outcome::Updated, outcome.Result, "updated", {}};
    if (outcome.Refused())
        update = {BoardUpdate::Outcome::NotKv4810,
                  outcome.Result,
                  notWrittenText(board, outcome.Refusal, context.Program.Name),
                  {}};
    else if (!outcome.Result.succeeded())
        update = {BoardUpdate::Outcome::Failed, outcome.Result, failedText(outcome), {}};
    update.Road = std::move(outcome);
    return update;
}
