// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct ParseCase {
    std::string Name;
    std::vector<std::string_view> Arguments;
    Command::Kind Kind;
    bool Json;
    bool All;
    std::vector<std::uint32_t> Devices;
    bool Force;
    unsigned Count = 0;
    std::string Location;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.Name;
}

using Kind = Command::Kind;

const ParseCase kCommands[] = {
    {"NoArgumentOpensTheWindow", {}, Kind::Window, false, false, {}, false},
    {"List", {"--list"}, Kind::List, false, false, {}, false},
    {"ListJson", {"--list", "--json"}, Kind::List, true, false, {}, false},
    {"JsonFirst", {"--json", "--list"}, Kind::List, true, false, {}, false},
    {"UpdateOne", {"--update", "3"}, Kind::Update, false, false, {3}, false},
    {"UpdateSeveralInOrderWithoutRepeats",
     {"--update", "7", "0", "7", "31"},
     Kind::Update,
     false,
     false,
     {7, 0, 31},
     false},
    {"UpdateAll", {"--update", "all"}, Kind::Update, false, true, {}, false},
    {"UpdateJson", {"--update", "1", "--json"}, Kind::Update, true, false, {1}, false},
    {"UpdateAllForced", {"--update", "all", "--force"}, Kind::Update, false, true, {}, true},
    {"ForceFirst", {"--force", "--update", "2"}, Kind::Update, false, false, {2}, true},
    {"UpdateAtAPlace",
     {"--update", "--at", "bus 1 port 2.4", "--force"},
     Kind::Update,
     false,
     false,
     {},
     true,
     0,
     "bus 1 port 2.4"},
    {"InspectSeveral", {"--inspect", "4", "1", "4"}, Kind::Inspect, false, false, {4, 1}, false},
    {"InspectAllJson", {"--inspect", "all", "--json"}, Kind::Inspect, true, true, {}, false},
    {"InspectAtAPlace",
     {"--inspect", "--at", "bus 1 port 2.4"},
     Kind::Inspect,
     false,
     false,
     {},
     false,
     0,
     "bus 1 port 2.4"},
    {"Watch", {"--watch"}, Kind::Watch, false, false, {}, false},
    {"CountAttached", {"--watch", "--count=7"}, Kind::Watch, false, false, {}, false, 7},
    {"AtAttached", {"--update", "--at=bus 1 port 2"}, Kind::Update, false, false, {}, false, 0, "bus 1 port 2"},
    {"UpdateAttached", {"--update=all", "--force"}, Kind::Update, false, true, {}, true},
    {"InspectAttached", {"--inspect=3", "5"}, Kind::Inspect, false, false, {3, 5}, false},
    {"WatchJsonCount", {"--watch", "--json", "--count", "12"}, Kind::Watch, true, false, {}, false, 12},
    {"CountFirst", {"--count", "1", "--watch"}, Kind::Watch, false, false, {}, false, 1},
    {"Help", {"--help"}, Kind::Help, false, false, {}, false},
    {"ShortHelp", {"-h"}, Kind::Help, false, false, {}, false},
    {"Version", {"--version"}, Kind::Version, false, false, {}, false},
};

class ParsesCommand : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsesCommand, IntoItsKindAndOptions)
{
    const ParseCase& c = GetParam();
    const auto parsed = ParseCommandLine(c.Arguments);
    ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<UsageError>(parsed).Message;
    const Command& command = std::get<Command>(parsed);
    EXPECT_EQ(command.What, c.Kind);
    EXPECT_EQ(command.Json, c.Json);
    EXPECT_EQ(command.AllBoards, c.All);
    EXPECT_EQ(command.Devices, c.Devices);
    EXPECT_EQ(command.Force, c.Force);
    EXPECT_EQ(command.Count, c.Count);
    EXPECT_EQ(command.Location, c.Location);
}

INSTANTIATE_TEST_SUITE_P(Commands, ParsesCommand, testing::ValuesIn(kCommands),
                         [](const auto& info) { return info.param.Name; });

struct UsageCase {
    std::string Name;
    std::vector<std::string_view> Arguments;
    std::string Message;
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.Name;
}

const UsageCase kUsageErrors[] = {
    {"UnknownOption", {"--lsit"}, "unknown option --lsit"},
    {"OperandWithoutCommand", {"3"}, "no command given"},
    {"TwoCommands", {"--list", "--update", "1"}, "give one command at a time"},
    {"UpdateWithoutBoards", {"--update"}, "--update needs device indices, \"all\" or --at LOCATION"},
    {"AtWithoutPlace", {"--update", "--at"}, "--at needs a USB location as --list shows it, e.g. \"bus 1 port 2\""},
    {"AtWithAnIndex",
     {"--update", "3", "--at", "bus 1 port 2"},
     "--at names the board: give no index or \"all\" with it"},
    {"AtWithList", {"--list", "--at", "bus 1 port 2"}, "--at goes with --update or --inspect"},
    {"InspectWithoutBoards", {"--inspect"}, "--inspect needs device indices, \"all\" or --at LOCATION"},
    {"InspectAllMixedWithIndices", {"--inspect", "1", "all"}, "\"all\" stands alone after --inspect"},
    {"IndexPastTheLast", {"--update", "32"}, "not a device index (0 to 31): 32"},
    {"NegativeIndex", {"--update", "-1"}, "unknown option -1"},
    {"IndexWithText", {"--update", "3x"}, "not a device index (0 to 31): 3x"},
    {"AllMixedWithIndices", {"--update", "all", "3"}, "\"all\" stands alone after --update"},
    {"JsonWithVersion", {"--version", "--json"}, "--json goes with --list, --update, --inspect or --watch"},
    {"ForceWithWatch", {"--watch", "--force"}, "--force goes with --update"},
    {"AtWithoutCommand", {"--at", "bus 1 port 2"}, "--at goes with --update or --inspect"},
    {"ForceWithoutCommand", {"--force"}, "--force goes with --update"},
    {"JsonWithoutCommand", {"--json", "3"}, "--json goes with --list, --update, --inspect or --watch"},
    {"CountWithoutCommand", {"--count=2"}, "--count goes with --watch"},
    {"ForceWithInspect", {"--inspect", "all", "--force"}, "--force goes with --update"},
    {"CountAttachedEmpty", {"--watch", "--count="}, "--count needs a number of boards from 1 up"},
    {"AtAttachedEmpty", {"--update", "--at="}, "--at needs a USB location as --list shows it, e.g. \"bus 1 port 2\""},
    {"JsonWithAValue", {"--list", "--json=yes"}, "--json takes no value"},
    {"ForceWithAValue", {"--update", "1", "--force=1"}, "--force takes no value"},
    {"UnknownOptionWithAValue", {"--colour=never", "--list"}, "unknown option --colour=never"},
    {"CountWithoutNumber", {"--watch", "--count"}, "--count needs a number of boards from 1 up"},
    {"CountOfNone", {"--watch", "--count", "0"}, "--count needs a number of boards from 1 up"},
    {"CountNotANumber", {"--watch", "--count", "5x"}, "--count needs a number of boards from 1 up"},
    {"CountNegative", {"--watch", "--count", "-2"}, "--count needs a number of boards from 1 up"},
    {"CountWithList", {"--list", "--count", "2"}, "--count goes with --watch"},
    {"OperandAfterWatch", {"--watch", "3"}, "unexpected argument 3"},
    {"WatchAndUpdate", {"--watch", "--update", "all"}, "give one command at a time"},
    {"ForceWithList", {"--list", "--force"}, "--force goes with --update"},
    {"OperandAfterList", {"--list", "3"}, "unexpected argument 3"},
    {"OperandAfterVersion", {"--version", "x"}, "unexpected argument x"},
};

class RefusesUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(RefusesUsage, WithAMessageSayingWhy)
{
    const UsageCase& c = GetParam();
    const auto parsed = ParseCommandLine(c.Arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).Message, c.Message);
}

INSTANTIATE_TEST_SUITE_P(Errors, RefusesUsage, testing::ValuesIn(kUsageErrors),
                         [](const auto& info) { return info.param.Name; });

TEST(UsageText, NamesEveryCommandAndExitStatus)
{
    const std::string text = UsageText("kv4810-idupdate", true);
    for (const char* part :
         {"Usage: kv4810-idupdate ", "kv4810-idupdate --list [--json]", "--update INDEX...|all [--force] [--json]",
          "--update --at LOCATION [--force] [--json]", "--watch [--json] [--count N]",
          "--inspect INDEX...|all [--json]", "--inspect --at LOCATION [--json]", "--help | --version", "0 success",
          "1 some update failed", "2 usage error", "3 no board", "4 a board named was not written",
          "5 an index or place named holds no board",
          "--watch ends with 0 when no board failed, 1 when one did, 2 on a "
          "usage error"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("scans every second"), std::string::npos) << "--watch answers hot-plug events";
}

// The help wraps its sentences; a rule is looked for as one line.
std::string Unwrapped(std::string text)
{
    std::ranges::replace(text, '\n', ' ');
    return text;
}

// Where the library cannot say where boards are, --at would only ever find no board.
TEST(UsageText, OffersAtOnlyWherePlacesAreKnown)
{
    const std::string text = Unwrapped(UsageText("kv4810-idupdate", false));
    EXPECT_EQ(text.find("--at"), std::string::npos) << text;
    EXPECT_NE(text.find("named by its index with --force while no other board listed reports its product ID"),
              std::string::npos)
        << text;
}

// The help states the rule the update keeps for every board (ConfirmationFor): a header that is
// no KV-4810's is written only for a board confirmed by its place, or, without places, by an
// index while no other board reports its product ID; never for bare controllers alone.
TEST(UsageText, SaysWhichBoardsAreWrittenWhateverTheyReport)
{
    for (const bool placesKnown : {true, false}) {
        const std::string text = Unwrapped(UsageText("kv4810-idupdate", placesKnown));
        EXPECT_NE(text.find("Whatever a board reports, it is written only when its EEPROM holds a KV-4810 header, "
                            "or when named "),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("named with --at and --force") != std::string::npos, placesKnown) << text;
        EXPECT_EQ(text.find("bare controller"), std::string::npos) << text;
    }
}

} // namespace
