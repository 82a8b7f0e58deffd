// SPDX-License-Identifier: MIT
#include "CommandUpdate.h"

#include "BoardListing.h"
#include "DeviceAdvice.h"
#include "UpdateLogRecorder.h"
#include "UpdateRoad.h"
#include "WindowTextsCore.h"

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
};

// The window's texts speak of its memo's line breaks; a terminal line has none.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
    return text;
}

void tellAdvice(CommandLineContext& context)
{
    if (const std::string notice = CurrentDeviceAdvice().Notice(); !notice.empty())
        context.Err << notice << '\n';
}

// Shows, on a terminal, what is happening to the board being written, in one line that the
// board's result line then replaces.
class ProgressLine : public UpdateProgress {
public:
    ProgressLine(CommandLineContext& context, std::string name) : context_(context), name_(std::move(name)) {}

    void Show(std::string_view what)
    {
        if (context_.ProgressLine)
            context_.Out << '\r' << name_ << ": " << what << "\x1b[K" << std::flush;
    }
    void Retrying(const UpdateResult&) override { Show("failed, retrying..."); }
    void FailedTwice(const UpdateResult&) override { Show("failed again..."); }
    void Finish(std::string_view result)
    {
        if (context_.ProgressLine)
            context_.Out << "\r\x1b[K";
        context_.Out << name_ << ": " << result << std::endl;
    }

private:
    CommandLineContext& context_;
    std::string name_;
};

std::string notWrittenText(std::uint32_t device, const std::string& holds)
{
    return "not written: not a KV-4810, its EEPROM holds " + holds + "; if it is one, kv4810-idupdate --update " +
           std::to_string(device) + " --force writes it";
}

void updateOne(const ListedBoard& board, const Command& command, CommandLineContext& context, Tally& tally)
{
    // An index named with --force is the user's word that the board is a KV-4810.
    if (command.Force && !command.AllBoards)
        CurrentDeviceAdvice().ConfirmBoard(board.Device);
    ProgressLine progress(context, BoardName(board));
    progress.Show("updating...");
    const UpdateResult result = RunUpdateRoad(board.Device, progress);
    if (result.succeeded()) {
        ++tally.updated;
        progress.Finish("updated");
    } else if (const std::string holds = CurrentDeviceAdvice().Refusal(board.Device); !holds.empty()) {
        ++(command.AllBoards ? tally.notOurs : tally.failed);
        progress.Finish(notWrittenText(board.Device, holds));
    } else {
        ++tally.failed;
        progress.Finish(oneLine(window::UpdateFailureText(result)));
    }
}

// Says why a board asked for is not updated, or updates it.
void takeBoard(const ListedBoard& board, const Command& command, CommandLineContext& context, Tally& tally)
{
    if (LacksPermission(board.Finding)) {
        ++tally.denied;
        context.Out << BoardName(board) << ": no permission to open the board" << std::endl;
    } else if (board.Finding.Class == BoardClass::Updated) {
        context.Out << BoardName(board) << ": already came up with the new ID; nothing to write" << std::endl;
    } else if (board.Finding.Class == BoardClass::New && !command.Force) {
        ++tally.failed;
        context.Out << BoardName(board) << ": already holds the new ID; --force rewrites it" << std::endl;
    } else {
        updateOne(board, command, context, tally);
    }
}

Tally updateAll(const std::vector<ListedBoard>& boards, const Command& command, CommandLineContext& context)
{
    Tally tally;
    for (const ListedBoard& board : boards) {
        if (board.Finding.Class == BoardClass::Updated)
            continue;
        if (board.Finding.Class == BoardClass::New && !command.Force)
            ++tally.leftAlone;
        else
            takeBoard(board, command, context, tally);
    }
    return tally;
}

Tally updateNamed(const std::vector<ListedBoard>& boards, const Command& command, CommandLineContext& context)
{
    Tally tally;
    for (const std::uint32_t device : command.Devices) {
        if (const ListedBoard* board = FindBoard(boards, device)) {
            takeBoard(*board, command, context, tally);
        } else {
            ++tally.failed;
            context.Out << "index " << device << ": no KV-4810 board" << std::endl;
        }
    }
    return tally;
}

void summarize(const Tally& tally, CommandLineContext& context)
{
    context.Out << tally.updated << " updated, " << tally.failed + tally.denied << " failed";
    if (tally.leftAlone > 0)
        context.Out << ", " << tally.leftAlone << " new-style left as they are (--force rewrites them)";
    if (tally.notOurs > 0)
        context.Out << ", " << tally.notOurs << " skipped as not KV-4810 boards";
    context.Out << ".\n";
    if (tally.updated > 0)
        context.Out << "Unplug each updated board and plug it back in.\n";
}

} // namespace

void TellNoBoard(CommandLineContext& context)
{
    context.Err << "No KV-4810 board found.\n";
    tellAdvice(context);
}

// The device library's advice is the one text that says what to install (the window shows it too).
void TellNoPermission(CommandLineContext& context)
{
    const std::string advice = CurrentDeviceAdvice().Notice();
    context.Err << (advice.empty() ? "Some boards cannot be opened: no permission." : advice) << '\n';
}

int RunUpdate(const Command& command, CommandLineContext& context)
{
    const std::vector<ListedBoard> boards = ListBoards(SurveyBoards(), context.Places);
    if (boards.empty()) {
        TellNoBoard(context);
        return kExitNoBoard;
    }
    std::optional<UpdateLogRecorder> recorder;
    if (context.Log) {
        // The road runs only for listed boards.
        recorder.emplace(*context.Log, [&boards](std::uint32_t device) {
            const ListedBoard& board = *FindBoard(boards, device);
            return LoggedBoard{board.Place.Location, ClassName(board.Finding.Class)};
        });
    }
    const Tally tally = command.AllBoards ? updateAll(boards, command, context) : updateNamed(boards, command, context);
    summarize(tally, context);
    if (tally.denied > 0) {
        TellNoPermission(context);
        return kExitNoBoard;
    }
    return tally.failed > 0 ? kExitSomeFailed : kExitSuccess;
}
