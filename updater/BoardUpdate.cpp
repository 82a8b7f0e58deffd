// SPDX-License-Identifier: MIT
#include "BoardUpdate.h"

#include "DeviceAdvice.h"
#include "UpdateRoad.h"
#include "WindowTextsCore.h"

#include <algorithm>
#include <ostream>

namespace {

// The window's texts speak of its memo's line breaks; a terminal line has none.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
    return text;
}

std::string notWrittenText(std::uint32_t device, const std::string& holds)
{
    return "not written: not a KV-4810, its EEPROM holds " + holds + "; if it is one, kv4810-idupdate --update " +
           std::to_string(device) + " --force writes it";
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
    void FailedTwice(const UpdateResult&) override { Show("failed again..."); }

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

BoardUpdate UpdateBoard(const ListedBoard& board, CommandLineContext& context)
{
    ProgressLine progress(context, BoardName(board));
    const UpdateResult result = RunUpdateRoad(board.Device, progress);
    if (result.succeeded())
        return {BoardUpdate::Outcome::Updated, result, "updated"};
    if (const std::string holds = CurrentDeviceAdvice().Refusal(board.Device); !holds.empty())
        return {BoardUpdate::Outcome::NotKv4810, result, notWrittenText(board.Device, holds)};
    return {BoardUpdate::Outcome::Failed, result, oneLine(window::UpdateFailureText(result))};
}

void LogRoadsOf(std::optional<UpdateLogRecorder>& recorder, const std::vector<ListedBoard>& boards,
                CommandLineContext& context)
{
    if (!context.Log)
        return;
    // The road runs only for listed boards.
    recorder.emplace(*context.Log, [&boards](std::uint32_t device) {
        const ListedBoard& board = *FindBoard(boards, device);
        return LoggedBoard{board.Place.Location, ClassName(board.Finding.Class)};
    });
}
