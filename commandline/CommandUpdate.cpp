// SPDX-License-Identifier: MIT
#include "CommandUpdate.h"

#include "AskedBoards.h"
#include "BoardConfirmation.h"
#include "BoardListing.h"
#include "BoardUpdate.h"
#include "EepromGuard.h"
#include "StopSignals.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

namespace {

void TellNotice(CommandLineContext& context)
{
    if (const std::string notice = context.Program.Backend->Notice(); !notice.empty())
        context.Err << notice << '\n';
}

bool CameUpBare(const ListedBoard& board)
{
    return board::CameUpBare(board.Finding.ReportedProductId);
}

// --force is the user's word that a board is a KV-4810 whatever its EEPROM holds, for a board
// named alone (BoardConfirmation.h).
Confirmation ConfirmationFor(const ListedBoard& board, const Command& command, const std::vector<ListedBoard>& boards,
                             const Backend& backend)
{
    if (!command.Force || command.AllBoards)
        return Confirmation::None;
    return ConfirmationFor(board, command.Location, boards, backend);
}

// Every board asked for lands in one count; the summary names each count in the same words for
// "all" and for boards named, and the exit status follows from them (ExitStatus).
struct Tally {
    unsigned Updated = 0;
    unsigned Failed = 0;     // the road failed
    unsigned Denied = 0;     // no permission to open the board
    unsigned LeftAlone = 0;  // new-style boards, without --force
    unsigned NotOurs = 0;    // boards the road would not write as no KV-4810
    unsigned NotFound = 0;   // an index or place named that holds no board
    unsigned NotReached = 0; // boards left once a stop was asked for
};

class UpdateRun {
public:
    UpdateRun(const Command& command, CommandLineContext& context, const std::vector<ListedBoard>& boards)
        : command_(command), context_(context), boards_(boards)
    {
        // With --json, standard output carries the objects alone.
        context_.ProgressLine = context.ProgressLine && !command.Json;
    }

    void UpdateAll()
    {
        for (const ListedBoard& board : boards_) {
            if (board.Finding.Class == BoardClass::Updated)
                continue;
            if (board.Finding.Class == BoardClass::New && !command_.Force)
                ++tally_.LeftAlone;
            else
                Take(board);
        }
    }

    void UpdateNamed()
    {
        for (const AskedBoard& asked : BoardsAskedFor(boards_, command_)) {
            if (!asked.Board) {
                ++tally_.NotFound;
                ReportMissing(asked);
            } else {
                Take(*asked.Board, ConfirmationFor(*asked.Board, command_, boards_, *context_.Program.Backend));
            }
        }
    }

    // The summary, on standard output, or on standard error with --json or once standard output
    // cannot be written; then the exit status.
    int Finish()
    {
        std::ostream& out = command_.Json || !context_.Out ? context_.Err : context_.Out;
        StartSummary(out, context_, signals_.Requested());
        out << tally_.Updated << " updated, " << tally_.Failed + tally_.Denied << " failed";
        if (tally_.LeftAlone > 0)
            out << ", " << tally_.LeftAlone << " new-style left as they are (--force rewrites them)";
        if (tally_.NotOurs > 0)
            out << ", " << tally_.NotOurs << " skipped as not KV-4810 boards";
        if (tally_.NotFound > 0)
            out << ", " << tally_.NotFound << " not found";
        if (tally_.NotReached > 0)
            out << ", " << tally_.NotReached << " not begun: stopped";
        out << ".\n";
        if (tally_.Updated > 0)
            out << "Unplug each updated board and plug it back in.\n";
        out.flush();
        return ExitStatus();
    }

    bool Denied() const { return tally_.Denied > 0; }

private:
    int ExitStatus() const
    {
        if (tally_.Denied > 0)
            return kExitNoBoard;
        if (tally_.Failed + tally_.NotReached > 0)
            return kExitSomeFailed;
        // "all" takes the boards that need it and may write: it leaves the others as they are.
        const unsigned notWritten = command_.AllBoards ? 0 : tally_.LeftAlone + tally_.NotOurs;
        if (notWritten > 0)
            return kExitRefused;
        return tally_.NotFound > 0 ? kExitNotFound : kExitSuccess;
    }

    // Ctrl+C, SIGTERM or SIGHUP, or a reader of standard output that went away: the board in
    // progress is finished, no further one begun.
    bool StopAsked() const { return tally_.NotReached > 0 || !context_.Out || signals_.Requested(); }

    // Says why a board asked for is not updated, or updates it.
    void Take(const ListedBoard& board, Confirmation confirmation = Confirmation::None)
    {
        if (StopAsked()) {
            ++tally_.NotReached;
        } else if (LacksPermission(board.Finding)) {
            ++tally_.Denied;
            Report(board, "denied", "no permission to open the board");
        } else if (board.Finding.Class == BoardClass::Updated) {
            Report(board, "unchanged", "already came up with the new ID; nothing to write");
        } else if (board.Finding.Class == BoardClass::New && !command_.Force) {
            ++tally_.LeftAlone;
            Report(board, "refused", "already holds the new ID; --force rewrites it");
        } else {
            UpdateOne(board, confirmation);
        }
    }

    void UpdateOne(const ListedBoard& board, Confirmation confirmation)
    {
        const BoardUpdate update = UpdateBoard(board, context_, kRunAgainGuidance, confirmation);
        switch (update.What) {
        case BoardUpdate::Outcome::Updated: ++tally_.Updated; break;
        case BoardUpdate::Outcome::NotKv4810: ++tally_.NotOurs; break;
        case BoardUpdate::Outcome::Failed: ++tally_.Failed; break;
        }
        Report(board, UpdateEventName(update.What), update.Text, &update);
    }

    void Report(const ListedBoard& board, std::string_view event, const std::string& text,
                const BoardUpdate* update = nullptr)
    {
        if (!command_.Json) {
            context_.Out << BoardName(board) << ": " << text << std::endl;
            return;
        }
        JsonMembers members;
        AddBoardEventJson(members, board, event, text);
        if (update)
            AddUpdateJson(members, *update);
        context_.Out << JsonObject(members) << std::endl;
    }

    void ReportMissing(const AskedBoard& asked)
    {
        if (!command_.Json) {
            context_.Out << asked.Asked << ": no KV-4810 board" << std::endl;
            return;
        }
        JsonMembers members{{"event", JsonString("missing")}, {"text", JsonString("no KV-4810 board")}};
        if (command_.Location.empty())
            members.emplace("index", std::to_string(asked.Device));
        else
            members.emplace("location", JsonString(command_.Location));
        context_.Out << JsonObject(members) << std::endl;
    }

    const Command& command_;
    CommandLineContext context_;
    const std::vector<ListedBoard>& boards_;
    const StopSignals signals_;
    Tally tally_;
};

} // namespace

void TellBareControllers(const std::vector<ListedBoard>& boards, CommandLineContext& context)
{
    for (const ListedBoard& board : boards) {
        if (CameUpBare(board) && !LacksPermission(board.Finding))
            context.Err << BoardName(board)
                        << " came up as the bare FX2 controller: it is written only when its EEPROM "
                        << "holds a KV-4810 identity; to write it as a KV-4810 whatever it holds: "
                        << ConfirmingCommand(board, context.Program.Name) << '\n';
    }
}

void TellNoBoard(CommandLineContext& context)
{
    context.Err << "No KV-4810 board found.\n";
    TellNotice(context);
}

// The device library's notice is the one text that says what to install (the window shows it too).
std::string NoPermissionNotice(const Backend& backend)
{
    const std::string notice = backend.Notice();
    return notice.empty() ? "Some boards cannot be opened: no permission." : notice;
}

void TellNoPermission(CommandLineContext& context)
{
    context.Err << NoPermissionNotice(*context.Program.Backend) << '\n';
}

int RunUpdate(const Command& command, CommandLineContext& context)
{
    const std::vector<ListedBoard> boards = ListBoards(SurveyBoards(), *context.Program.Backend);
    if (boards.empty()) {
        TellNoBoard(context);
        return kExitNoBoard;
    }
    UpdateRun run(command, context, boards);
    if (command.AllBoards)
        run.UpdateAll();
    else
        run.UpdateNamed();
    const int status = run.Finish();
    if (run.Denied())
        TellNoPermission(context);
    return status;
}
