// SPDX-License-Identifier: MIT
#include "CommandUpdate.h"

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

struct Tally {
    unsigned updated = 0;
    unsigned failed = 0;
    unsigned denied = 0;
    unsigned leftAlone = 0;  // new-style boards of "all" without --force
    unsigned notOurs = 0;    // boards of "all" the library would not write as no KV-4810
    unsigned notReached = 0; // boards left once a stop was asked for
    const StopSignals* signals = nullptr;
};

// Ctrl+C, SIGTERM or SIGHUP, or a reader of standard output that went away: the board in progress
// is finished, no further one begun.
bool stopAsked(Tally& tally, const CommandLineContext& context)
{
    return tally.notReached > 0 || !context.Out || (tally.signals && tally.signals->Requested());
}

void tellAdvice(CommandLineContext& context)
{
    if (const std::string notice = context.Program.Devices.Advice->Notice(); !notice.empty())
        context.Err << notice << '\n';
}

bool cameUpBare(const ListedBoard& board)
{
    return board::CameUpBare(board.Finding.ReportedProductId);
}

// --force is the user's word that a bare controller is a KV-4810 only for a board named alone.
Confirmation confirmationFor(const ListedBoard& board, const Command& command, const std::vector<ListedBoard>& boards)
{
    if (!command.Force || command.AllBoards)
        return Confirmation::None;
    return ConfirmationFor(board, command.Location, boards);
}

void updateOne(const ListedBoard& board, const Command& command, CommandLineContext& context, Tally& tally,
               Confirmation confirmation)
{
    const BoardUpdate update = UpdateBoard(board, context, confirmation);
    switch (update.What) {
    case BoardUpdate::Outcome::Updated: ++tally.updated; break;
    case BoardUpdate::Outcome::NotKv4810: ++(command.AllBoards ? tally.notOurs : tally.failed); break;
    case BoardUpdate::Outcome::Failed: ++tally.failed; break;
    }
    context.Out << BoardName(board) << ": " << update.Text << std::endl;
}

// Says why a board asked for is not updated, or updates it.
void takeBoard(const ListedBoard& board, const Command& command, CommandLineContext& context, Tally& tally,
               Confirmation confirmation = Confirmation::None)
{
    if (stopAsked(tally, context)) {
        ++tally.notReached;
    } else if (LacksPermission(board.Finding)) {
        ++tally.denied;
        context.Out << BoardName(board) << ": no permission to open the board" << std::endl;
    } else if (board.Finding.Class == BoardClass::Updated) {
        context.Out << BoardName(board) << ": already came up with the new ID; nothing to write" << std::endl;
    } else if (board.Finding.Class == BoardClass::New && !command.Force) {
        ++tally.failed;
        context.Out << BoardName(board) << ": already holds the new ID; --force rewrites it" << std::endl;
    } else {
        updateOne(board, command, context, tally, confirmation);
    }
}

void updateAll(const std::vector<ListedBoard>& boards, const Command& command, CommandLineContext& context,
               Tally& tally)
{
    for (const ListedBoard& board : boards) {
        if (board.Finding.Class == BoardClass::Updated)
            continue;
        if (board.Finding.Class == BoardClass::New && !command.Force)
            ++tally.leftAlone;
        else
            takeBoard(board, command, context, tally);
    }
}

void updateAt(const std::vector<ListedBoard>& boards, const Command& command, CommandLineContext& context, Tally& tally)
{
    const auto board =
        std::ranges::find(boards, command.Location, [](const ListedBoard& b) { return b.Place.Location; });
    if (board == boards.end()) {
        ++tally.failed;
        context.Out << command.Location << ": no KV-4810 board" << std::endl;
    } else if (command.Force && !cameUpBare(*board)) {
        ++tally.failed;
        context.Out << BoardName(*board) << ": " << ReportedId(*board)
                    << " is not the bare controller, so --force confirms nothing here; nothing written" << std::endl;
    } else {
        takeBoard(*board, command, context, tally, confirmationFor(*board, command, boards));
    }
}

void updateNamed(const std::vector<ListedBoard>& boards, const Command& command, CommandLineContext& context,
                 Tally& tally)
{
    if (!command.Location.empty())
        return updateAt(boards, command, context, tally);
    for (const std::uint32_t device : command.Devices) {
        if (const ListedBoard* board = FindBoard(boards, device)) {
            takeBoard(*board, command, context, tally, confirmationFor(*board, command, boards));
        } else {
            ++tally.failed;
            context.Out << "index " << device << ": no KV-4810 board" << std::endl;
        }
    }
}

// On standard output, or on standard error once its reader went away.
void summarize(const Tally& tally, CommandLineContext& context)
{
    std::ostream& out = context.Out ? context.Out : context.Err;
    out << tally.updated << " updated, " << tally.failed + tally.denied << " failed";
    if (tally.leftAlone > 0)
        out << ", " << tally.leftAlone << " new-style left as they are (--force rewrites them)";
    if (tally.notOurs > 0)
        out << ", " << tally.notOurs << " skipped as not KV-4810 boards";
    if (tally.notReached > 0)
        out << ", " << tally.notReached << " not begun: stopped";
    out << ".\n";
    if (tally.updated > 0)
        out << "Unplug each updated board and plug it back in.\n";
}

} // namespace

void TellBareControllers(const std::vector<ListedBoard>& boards, CommandLineContext& context)
{
    for (const ListedBoard& board : boards) {
        if (cameUpBare(board) && !LacksPermission(board.Finding))
            context.Err << BoardName(board)
                        << " came up as the bare FX2 controller: it is written only when its EEPROM "
                        << "holds a KV-4810 identity; to write it as a KV-4810 whatever it holds: "
                        << ConfirmingCommand(board, context.Program.Name) << '\n';
    }
}

void TellNoBoard(CommandLineContext& context)
{
    context.Err << "No KV-4810 board found.\n";
    tellAdvice(context);
}

// The device library's advice is the one text that says what to install (the window shows it too).
std::string NoPermissionNotice(DeviceAdvice& advice)
{
    const std::string notice = advice.Notice();
    return notice.empty() ? "Some boards cannot be opened: no permission." : notice;
}

void TellNoPermission(CommandLineContext& context)
{
    context.Err << NoPermissionNotice(*context.Program.Devices.Advice) << '\n';
}

int RunUpdate(const Command& command, CommandLineContext& context)
{
    const std::vector<ListedBoard> boards = ListBoards(SurveyBoards(), context.Program.Devices.Places);
    if (boards.empty()) {
        TellNoBoard(context);
        return kExitNoBoard;
    }
    const StopSignals signals;
    Tally tally{.signals = &signals};
    if (command.AllBoards)
        updateAll(boards, command, context, tally);
    else
        updateNamed(boards, command, context, tally);
    summarize(tally, context);
    if (tally.denied > 0) {
        TellNoPermission(context);
        return kExitNoBoard;
    }
    return tally.failed + tally.notReached > 0 ? kExitSomeFailed : kExitSuccess;
}
