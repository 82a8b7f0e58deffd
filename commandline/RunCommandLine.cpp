// SPDX-License-Identifier: MIT
#include "RunCommandLine.h"

#include "BoardListing.h"
#include "CommandInspect.h"
#include "CommandUpdate.h"
#include "CommandWatch.h"
#include "Terminal.h"
#include "UpdaterLock.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

int RunList(const Command& command, CommandLineContext& context)
{
    const std::vector<ListedBoard> boards = ListBoards(SurveyBoards(), *context.Program.Backend);
    if (command.Json) {
        context.Out << ListJson(boards) << '\n';
    } else {
        for (const ListedBoard& board : boards)
            context.Out << ListLine(board) << '\n';
    }
    TellBareControllers(boards, context);
    if (boards.empty()) {
        TellNoBoard(context);
        return kExitNoBoard;
    }
    if (std::any_of(boards.begin(), boards.end(), [](const ListedBoard& b) { return LacksPermission(b.Finding); })) {
        TellNoPermission(context);
        return kExitNoBoard;
    }
    return kExitSuccess;
}

// --update and --watch write boards, and --inspect loads the helper into them, which would
// break an update in progress: while another updater holds the lock, none of them starts.
int RunUpdater(const Command& command, CommandLineContext& context)
{
    const UpdaterTurn turn(context.Program.Lock);
    if (!turn.Held()) {
        context.Err << context.Program.Name << ": " << kAnotherUpdaterText << '\n';
        return kExitSomeFailed;
    }
    switch (command.What) {
    case Command::Kind::Watch: return RunWatch(command, context);
    case Command::Kind::Inspect: return RunInspect(command, context);
    default: return RunUpdate(command, context);
    }
}

int RunCommand(const Command& command, CommandLineContext& context)
{
    if (ReachesBoards(command) && !context.Program.Notice.empty())
        context.Err << context.Program.Notice << '\n';
    switch (command.What) {
    case Command::Kind::Help:
        context.Out << UsageText(context.Program.Name, context.Program.Backend->SaysWhereBoardsAre());
        return kExitSuccess;
    case Command::Kind::Version:
        context.Out << context.Program.Name << ' ' << KV4810_VERSION << '\n';
        return kExitSuccess;
    case Command::Kind::List: return RunList(command, context);
    case Command::Kind::Update:
    case Command::Kind::Inspect:
    case Command::Kind::Watch: return RunUpdater(command, context);
    case Command::Kind::Window: break;
    }
    return kExitUsage;
}

} // namespace

namespace {

std::optional<int> RunParsed(const std::variant<Command, UsageError>& parsed, CommandLineContext& context)
{
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        context.Err << context.Program.Name << ": " << error->Message << "\nTry '" << context.Program.Name
                    << " --help'.\n";
        return kExitUsage;
    }
    const Command& command = std::get<Command>(parsed);
    if (command.What == Command::Kind::Window)
        return std::nullopt;
    return RunCommand(command, context);
}

CommandLineContext StandardContext(const Program& program)
{
    const Terminals terminals = StandardTerminals();
    return {program, std::cout, std::cerr, terminals.ControlSequences, nullptr, terminals.Out, terminals.Err};
}

} // namespace

std::optional<int> RunArguments(std::span<const std::string_view> arguments, CommandLineContext& context)
{
    return RunParsed(ParseCommandLine(arguments), context);
}

void StartSummary(std::ostream& summary, const CommandLineContext& context, bool stopped)
{
    const bool terminal = &summary == &context.Out ? context.OutTerminal : context.ErrTerminal;
    if (stopped && terminal)
        summary << '\n';
}

std::optional<int> RunCommandLine(int argc, char* argv[], const Program& program)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLineContext context = StandardContext(program);
    return RunArguments(arguments, context);
}

std::optional<int> RunCommandLine(const std::variant<Command, UsageError>& parsed, const Program& program)
{
    CommandLineContext context = StandardContext(program);
    return RunParsed(parsed, context);
}
