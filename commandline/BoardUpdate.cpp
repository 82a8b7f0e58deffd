// SPDX-License-Identifier: MIT
#include "BoardUpdate.h"

#include "UpdateFailureText.h"
#include "UpdateLog.h"
#include "UpdateRoad.h"

#include <ostream>

namespace {

std::string FailedText(const RoadOutcome& outcome, const char* guidance)
{
    const std::string step = UpdateFailureStep(outcome.Result);
    if (outcome.HeaderUnchanged())
        return step + " (the EEPROM kept the header it held: write-protected, or no EEPROM)" + guidance;
    return step + guidance;
}

// Shows, on a terminal, what is happening to the board being written, in one line that the
// board's result line then replaces.
class ProgressLine : public UpdateProgress {
public:
    ProgressLine(CommandLineContext& context, std::string name) : context_(context), name_(std::move(name))
    {
        Show("updating...");
    }
    ~ProgressLine() override
    {
        if (context_.ProgressLine)
            context_.Out << "\r\x1b[K";
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Retrying(const UpdateResult&) override { Show("failed, retrying..."); }
    void GaveUp(const UpdateResult&) override { Show("failed again..."); }

private:
    void Show(std::string_view what)
    {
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

std::string NotKv4810Text(const ListedBoard& board, const std::string& holds, const std::string& program)
{
    return "not a KV-4810, its EEPROM holds " + holds + "; if it is one, " + ConfirmingCommand(board, program) +
           " writes it";
}

BoardUpdate UpdateBoard(const ListedBoard& board, CommandLineContext& context, const char* guidance,
                        Confirmation confirmation)
{
    ProgressLine progress(context, BoardName(board));
    RoadOutcome outcome = RunUpdateRoad(board.Device, context.Program,
                                        {board.Place.Location, ClassName(board.Finding.Class)}, progress, confirmation);
    BoardUpdate update{BoardUpdate::Outcome::Updated, outcome.Result, "updated", {}};
    if (outcome.Refused())
        update = {BoardUpdate::Outcome::NotKv4810,
                  outcome.Result,
                  "not written: " + NotKv4810Text(board, outcome.Refusal, context.Program.Name),
                  {}};
    else if (!outcome.Result.Succeeded())
        update = {BoardUpdate::Outcome::Failed, outcome.Result, FailedText(outcome, guidance), {}};
    update.Road = std::move(outcome);
    return update;
}

std::string_view UpdateEventName(BoardUpdate::Outcome outcome)
{
    switch (outcome) {
    case BoardUpdate::Outcome::Updated: return "updated";
    case BoardUpdate::Outcome::NotKv4810: return "skipped";
    case BoardUpdate::Outcome::Failed: break;
    }
    return "failed";
}

void AddBoardEventJson(JsonMembers& members, const ListedBoard& board, std::string_view event, const std::string& text)
{
    members.emplace("index", std::to_string(board.Device));
    members.emplace("location", JsonString(board.Place.Location));
    members.emplace("event", JsonString(event));
    members.emplace("text", JsonString(text));
}

void AddUpdateJson(JsonMembers& members, const BoardUpdate& update)
{
    if (update.What == BoardUpdate::Outcome::Failed) {
        members.emplace("stage", std::to_string(update.Result.StageNumber()));
        members.emplace("code", std::to_string(update.Result.Code));
    }
    // What the header held and what it reads now, so that it can be put back.
    members.emplace("header_before", JsonString(HeaderHex(update.Road.HeaderBefore)));
    members.emplace("header_after", JsonString(HeaderHex(update.Road.HeaderAfter)));
}
