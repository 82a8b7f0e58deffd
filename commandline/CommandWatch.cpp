// SPDX-License-Identifier: MIT
#include "CommandWatch.h"

#include "BoardUpdate.h"
#include "BoardWatch.h"
#include "CommandUpdate.h"
#include "JsonText.h"
#include "QORVEL.h"
#include "ScanBoards.h"
#include "StopSignals.h"
#include "WatchPacing.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

namespace {

// How soon a stop request ends a pause between scans.
constexpr std::chrono::milliseconds kStopPoll{50};

class RealTimePacing : public WatchPacing {
public:
    bool StopRequested() override { return signals_.Requested(); }
    void Pause(std::chrono::milliseconds period, BoardEvents* events) override
    {
        const auto end = std::chrono::steady_clock::now() + period;
        for (auto now = std::chrono::steady_clock::now(); now < end && !signals_.Requested();
             now = std::chrono::steady_clock::now()) {
            const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(end - now), kStopPoll);
            if (!events)
                std::this_thread::sleep_for(wait);
            else if (events->WaitForChange(wait))
                return;
        }
    }

private:
    StopSignals signals_;
};

std::string EventName(WatchEvent::Kind kind)
{
    switch (kind) {
    case WatchEvent::Kind::Appeared: return "appeared";
    case WatchEvent::Kind::Updated: return "updated";
    case WatchEvent::Kind::Failed: return "failed";
    case WatchEvent::Kind::Skipped: return "skipped";
    case WatchEvent::Kind::Confirmed: return "confirmed";
    case WatchEvent::Kind::Left: break;
    }
    return "left";
}

// What the line about the board says after its name.
std::string EventText(const WatchEvent& event)
{
    switch (event.What) {
    case WatchEvent::Kind::Appeared: {
        std::string text = "found " + BoardDescription(event.Board);
        if (event.Board.Finding.Class == BoardClass::New && !WatchUpdates(event.Board))
            text += "; already holds the new ID, left as it is: replug it";
        return text;
    }
    case WatchEvent::Kind::Updated:
    case WatchEvent::Kind::Failed:
    case WatchEvent::Kind::Skipped: return event.Update.Text;
    case WatchEvent::Kind::Confirmed: return "confirmed, " + ReportedId(event.Board);
    case WatchEvent::Kind::Left: break;
    }
    return event.Unconfirmed ? "left the list after replug (new identity not visible here)" : "left the list";
}

std::string EventJson(const WatchEvent& event)
{
    const bool describesBoard = event.What == WatchEvent::Kind::Appeared || event.What == WatchEvent::Kind::Confirmed;
    JsonMembers members = describesBoard ? BoardJson(event.Board) : JsonMembers{};
    AddBoardEventJson(members, event.Board, EventName(event.What), EventText(event));
    if (event.What == WatchEvent::Kind::Updated || event.What == WatchEvent::Kind::Failed ||
        event.What == WatchEvent::Kind::Skipped)
        AddUpdateJson(members, event.Update);
    return JsonObject(members);
}

class Station {
public:
    Station(const Command& command, const CommandLineContext& context, WatchPacing& pacing)
        // A library that says where boards are plugged in (libusb, the simulator) also lists them
        // with the new identity; the maker's QORVEL.dll says neither.
        : command_(command), context_(context), pacing_(pacing), watch_(context.Program.Backend->SaysWhereBoardsAre())
    {
        // Standard output carries JSON Lines alone.
        context_.ProgressLine = context.ProgressLine && !command.Json;
    }

    int Run()
    {
        // Listening before the first scan, so that no board plugged in meanwhile goes unheard.
        const std::unique_ptr<BoardEvents> events = context_.Program.Backend->StartEvents();
        const std::chrono::milliseconds period = events ? kScanPeriod : kQuickScanPeriod;
        TellStart();
        while (!Ending()) {
            Scan();
            UpdateDueBoards();
            if (Ending())
                break;
            pacing_.Pause(period, events.get());
        }
        // The closing scan ends the last board's update session, so that the board is free (and
        // given back to a kernel driver the libusb library took it from) before the program ends.
        GetDevices();
        return Finish();
    }

private:
    // Where the words for a person go: with --json, standard output carries the events alone;
    // once it cannot be written, the summary still reaches standard error.
    std::ostream& People() { return command_.Json || OutputLost() ? context_.Err : context_.Out; }

    // A reader that went away (| head, a tee ended by Ctrl+C) or a closed terminal: a stop request.
    bool OutputLost() const { return context_.Out.fail(); }

    bool Ending()
    {
        return pacing_.StopRequested() || OutputLost() || (command_.Count > 0 && watch_.Done() >= command_.Count);
    }

    void TellStart()
    {
        People() << "Watching for KV-4810 boards: each old or corrupted board is updated once as it is plugged "
                    "in; Ctrl+C ends.\n"
                 << "Unplug each updated board and plug it back in"
                 << (context_.Program.Backend->SaysWhereBoardsAre() ? " to confirm it" : "") << ".\n"
                 << std::flush;
    }

    void Scan()
    {
        boards_ = ListBoards(SurveyBoards(), *context_.Program.Backend);
        for (const WatchEvent& event : watch_.Scanned(boards_))
            Report(event);
        TellNotice();
    }

    void UpdateDueBoards()
    {
        for (const ListedBoard& board : watch_.Due()) {
            if (Ending())
                return;
            Report(watch_.Finished(board, UpdateBoard(board, context_, kReplugGuidance)));
        }
    }

    void Report(const WatchEvent& event)
    {
        if (command_.Json)
            context_.Out << EventJson(event) << std::endl;
        else
            context_.Out << BoardName(event.Board) << ": " << EventText(event) << std::endl;
    }

    // The device library's notice (no USB, no permission), each time it changes.
    void TellNotice()
    {
        const bool denied = std::any_of(boards_.begin(), boards_.end(),
                                        [](const ListedBoard& board) { return LacksPermission(board.Finding); });
        const Backend& backend = *context_.Program.Backend;
        const std::string notice = denied ? NoPermissionNotice(backend) : backend.Notice();
        if (!notice.empty() && notice != lastNotice_)
            context_.Err << notice << std::endl;
        lastNotice_ = notice;
    }

    int Finish()
    {
        const WatchTally& tally = watch_.Tally();
        StartSummary(People(), context_, pacing_.StopRequested());
        People() << tally.Updated << " updated, " << tally.Confirmed << " confirmed, " << tally.Failed << " failed";
        if (tally.Skipped > 0)
            People() << ", " << tally.Skipped << " skipped as not KV-4810 boards";
        if (tally.LeftUnconfirmed > 0)
            People() << ", " << tally.LeftUnconfirmed << " left the list unconfirmed";
        People() << ".\n";
        if (tally.Updated > tally.Confirmed + tally.LeftUnconfirmed)
            People() << "Unplug each updated board and plug it back in.\n";
        People() << std::flush;
        if (tally.Denied)
            return kExitNoBoard;
        return tally.Failed > 0 ? kExitSomeFailed : kExitSuccess;
    }

    const Command& command_;
    CommandLineContext context_;
    WatchPacing& pacing_;
    BoardWatch watch_;
    std::vector<ListedBoard> boards_;
    std::string lastNotice_;
};

} // namespace

int RunWatch(const Command& command, CommandLineContext& context)
{
    if (context.Pacing)
        return Station(command, context, *context.Pacing).Run();
    RealTimePacing realTime;
    return Station(command, context, realTime).Run();
}
