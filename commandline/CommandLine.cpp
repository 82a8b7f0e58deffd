// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "QORVEL.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

struct Tokens {
    std::vector<Command::Kind> Commands;
    std::vector<std::string_view> Operands;
    bool Json = false;
    bool Force = false;
    std::optional<unsigned> Count;
    std::optional<std::string_view> Location;
};

std::optional<unsigned> PositiveNumber(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> DeviceIndex(std::string_view text)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value >= kDeviceCount)
        return std::nullopt;
    return value;
}

// The commands by the options that name them.
constexpr std::pair<std::string_view, Command::Kind> kCommandOptions[] = {
    {"--list", Command::Kind::List},       {"--update", Command::Kind::Update}, {"--inspect", Command::Kind::Inspect},
    {"--watch", Command::Kind::Watch},     {"--help", Command::Kind::Help},     {"-h", Command::Kind::Help},
    {"--version", Command::Kind::Version},
};

std::optional<Command::Kind> CommandNamed(std::string_view option)
{
    for (const auto& [name, kind] : kCommandOptions) {
        if (name == option)
            return kind;
    }
    return std::nullopt;
}

// An option and the value that follows it: the next argument, or what follows "=" in the same one.
struct OptionValue {
    std::string_view Name;
    std::optional<std::string_view> Attached; // --name=value
};

OptionValue SplitOption(std::string_view argument)
{
    const std::size_t equals = argument.find('=');
    if (!argument.starts_with("--") || equals == std::string_view::npos)
        return {argument, std::nullopt};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// The value of an option that takes one, from "=" or from the next argument; nothing when none is left.
std::optional<std::string_view> ValueOf(const OptionValue& option, std::span<const std::string_view>::iterator& next,
                                        std::span<const std::string_view>::iterator end)
{
    if (option.Attached)
        return option.Attached;
    if (++next == end)
        return std::nullopt;
    return *next;
}

std::variant<Tokens, UsageError> Tokenize(std::span<const std::string_view> arguments)
{
    Tokens tokens;
    for (auto next = arguments.begin(); next != arguments.end(); ++next) {
        const OptionValue option = SplitOption(*next);
        if (option.Name == "--count") {
            const std::optional<std::string_view> value = ValueOf(option, next, arguments.end());
            tokens.Count = value ? PositiveNumber(*value) : std::nullopt;
            if (!tokens.Count)
                return UsageError{"--count needs a number of boards from 1 up"};
        } else if (option.Name == "--at") {
            const std::optional<std::string_view> value = ValueOf(option, next, arguments.end());
            if (!value || value->empty())
                return UsageError{"--at needs a USB location as --list shows it, e.g. \"bus 1 port 2\""};
            tokens.Location = *value;
        } else if (const std::optional<Command::Kind> kind = CommandNamed(option.Name)) {
            tokens.Commands.push_back(*kind);
            // --update=all as --update all: the command's first operand.
            if (option.Attached)
                tokens.Operands.push_back(*option.Attached);
        } else if (option.Attached && (option.Name == "--json" || option.Name == "--force")) {
            return UsageError{std::string(option.Name) + " takes no value"};
        } else if (option.Name == "--json") {
            tokens.Json = true;
        } else if (option.Name == "--force") {
            tokens.Force = true;
        } else if (option.Name.starts_with("-") && option.Name.size() > 1) {
            return UsageError{"unknown option " + std::string(*next)};
        } else {
            tokens.Operands.push_back(*next);
        }
    }
    return tokens;
}

// An option given where no command takes it, in one shape whichever it is: "--force goes with
// --update". Nothing when every option given belongs to `kind` (no command: none does).
std::optional<UsageError> MisplacedOption(const Tokens& tokens, std::optional<Command::Kind> kind)
{
    const auto is = [&](std::initializer_list<Command::Kind> kinds) {
        return kind && std::ranges::find(kinds, *kind) != kinds.end();
    };
    using Kind = Command::Kind;
    if (tokens.Json && !is({Kind::List, Kind::Update, Kind::Inspect, Kind::Watch}))
        return UsageError{"--json goes with --list, --update, --inspect or --watch"};
    if (tokens.Force && !is({Kind::Update}))
        return UsageError{"--force goes with --update"};
    if (tokens.Location && !is({Kind::Update, Kind::Inspect}))
        return UsageError{"--at goes with --update or --inspect"};
    if (tokens.Count && !is({Kind::Watch}))
        return UsageError{"--count goes with --watch"};
    return std::nullopt;
}

std::string OptionName(Command::Kind kind)
{
    return kind == Command::Kind::Inspect ? "--inspect" : "--update";
}

// --update and --inspect name their boards alike.
std::variant<Command, UsageError> BoardsCommand(Command::Kind kind, const Tokens& tokens)
{
    Command command{kind};
    command.Force = tokens.Force;
    command.Json = tokens.Json;
    if (tokens.Location) {
        if (!tokens.Operands.empty())
            return UsageError{"--at names the board: give no index or \"all\" with it"};
        command.Location = *tokens.Location;
        return command;
    }
    if (tokens.Operands.empty())
        return UsageError{OptionName(kind) + " needs device indices, \"all\" or --at LOCATION"};
    if (tokens.Operands.size() == 1 && tokens.Operands.front() == "all") {
        command.AllBoards = true;
        return command;
    }
    for (const std::string_view operand : tokens.Operands) {
        const std::optional<std::uint32_t> device = DeviceIndex(operand);
        if (!device)
            return UsageError{operand == "all" ? "\"all\" stands alone after " + OptionName(kind)
                                               : "not a device index (0 to 31): " + std::string(operand)};
        if (std::find(command.Devices.begin(), command.Devices.end(), *device) == command.Devices.end())
            command.Devices.push_back(*device);
    }
    return command;
}

} // namespace

bool ReachesBoards(const Command& command)
{
    return command.What == Command::Kind::List || command.What == Command::Kind::Update ||
           command.What == Command::Kind::Inspect || command.What == Command::Kind::Watch;
}

std::variant<Command, UsageError> ParseCommandLine(std::span<const std::string_view> arguments)
{
    if (arguments.empty())
        return Command{};
    const auto tokenized = Tokenize(arguments);
    if (const auto* error = std::get_if<UsageError>(&tokenized))
        return *error;
    const Tokens& tokens = std::get<Tokens>(tokenized);
    if (tokens.Commands.size() > 1)
        return UsageError{"give one command at a time"};
    const std::optional<Command::Kind> given =
        tokens.Commands.empty() ? std::nullopt : std::optional(tokens.Commands.front());
    if (const std::optional<UsageError> misplaced = MisplacedOption(tokens, given))
        return *misplaced;
    if (!given)
        return UsageError{"no command given"};
    const Command::Kind kind = *given;
    if (kind == Command::Kind::Update || kind == Command::Kind::Inspect)
        return BoardsCommand(kind, tokens);
    if (!tokens.Operands.empty())
        return UsageError{"unexpected argument " + std::string(tokens.Operands.front())};
    Command command{kind};
    command.Json = tokens.Json;
    command.Count = tokens.Count.value_or(0);
    return command;
}

std::string UsageText(std::string_view program, bool placesKnown)
{
    std::string text;
    const auto usage = [&](std::string_view line) {
        text += (text.empty() ? "Usage: " : "       ") + std::string(program) + std::string(line) + '\n';
    };
    usage("                      open the window");
    usage(" --list [--json]      list the KV-4810 boards");
    usage(" --update INDEX...|all [--force] [--json]");
    if (placesKnown)
        usage(" --update --at LOCATION [--force] [--json]");
    usage(" --inspect INDEX...|all [--json]");
    if (placesKnown)
        usage(" --inspect --at LOCATION [--json]");
    usage(" --watch [--json] [--count N]");
    usage(" --help | --version");
    text += "\n"
            "--list prints one line per board: device index, USB location, class (old, new,\n"
            "corrupted, or updated: back with the new ID after a replug), the vendor:product\n"
            "it reports and, for a corrupted board, why.\n"
            "--update writes the new USB ID into the boards at the given device indices, one\n"
            "after another; \"all\" takes every old and corrupted board. A new-style board is\n"
            "rewritten only with --force. Whatever a board reports, it is written only when\n"
            "its EEPROM holds a KV-4810 header, or when ";
    text += placesKnown ? "named with --at and --force. --at\n"
                          "takes the board at a USB location as --list shows it (\"bus 1 port 2\").\n"
                        : "named by its index with --force\n"
                          "while no other board listed reports its product ID.\n";
    text += "--inspect loads the helper into the boards' RAM (nothing else is written), reads\n"
            "each board's boot header and says what it holds and what --update would do; the\n"
            "board runs the helper until it is replugged.\n"
            "--watch updates each old or corrupted board once, as it is plugged in: it scans\n"
            "as soon as the system tells of a board arriving or leaving, and once a second in\n"
            "any case (every 100 ms where it tells nothing). New-style boards are left alone.\n"
            "Replug each updated board: back with the new ID, it is confirmed. A failed board\n"
            "is tried again once it is unplugged and plugged in again. Ctrl+C ends it after\n"
            "the board in progress; --count N ends it once N boards were confirmed or failed.\n"
            "--json prints JSON: one object for --list; one per line for each board of\n"
            "--update and --inspect, and for each event of --watch (appeared, updated,\n"
            "failed, skipped, confirmed, left).\n"
            "An option's value may also be joined to it with \"=\": --count=20.\n"
            "\n"
            "Exit status: 0 success, 1 some update failed, 2 usage error,\n"
            "3 no board, no permission to open a board, or no USB,\n"
            "4 a board named was not written for what it is (new-style without --force, or\n"
            "not a KV-4810), 5 an index or place named holds no board.\n"
            "--watch ends with 0 when no board failed, 1 when one did, 2 on a usage error,\n"
            "3 when a board could not be opened for lack of permission.\n";
    return text;
}
