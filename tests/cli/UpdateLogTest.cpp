// SPDX-License-Identifier: MIT
// The update log: where it lives, what one line holds, that --update writes one line per board
// updated, and that a log that cannot be written fails no update and is reported once.
#include "CliOnBench.h"
#include "CommandLine.h"
#include "DeviceStatus.h"
#include "UpdateLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A scratch directory and the environment the log reads, both put back afterwards.
class LogPlace {
public:
    LogPlace() : dir_(fs::temp_directory_path() / ("kv4810-log-" + std::to_string(::getpid())))
    {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        save("XDG_STATE_HOME");
        save("HOME");
    }
    ~LogPlace()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(dir_);
    }
    const fs::path& dir() const { return dir_; }

private:
    void save(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    fs::path dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct PathCase {
    std::string name;
    std::optional<std::string> xdgStateHome;  // relative to the scratch directory when not absolute
    std::optional<std::string> home;
    std::string expected;                     // relative to the scratch directory; empty: none
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

const PathCase kPaths[] = {
    {"StateHome", "/state", "/home", "state/kv4810-idupdate/updates.log"},
    {"HomeWhenStateHomeUnset", std::nullopt, "/home", "home/.local/state/kv4810-idupdate/updates.log"},
    {"HomeWhenStateHomeEmpty", "", "/home", "home/.local/state/kv4810-idupdate/updates.log"},
    {"HomeWhenStateHomeRelative", "relative/state", "/home", "home/.local/state/kv4810-idupdate/updates.log"},
    {"NoneWithoutEither", std::nullopt, std::nullopt, ""},
};

class LogPath : public testing::TestWithParam<PathCase> {};

TEST_P(LogPath, FollowsTheStateDirectory)
{
    const PathCase& c = GetParam();
    LogPlace place;
    const auto set = [&](const char* name, const std::optional<std::string>& value) {
        if (!value)
            unsetenv(name);
        else if (value->starts_with("/"))
            setenv(name, (place.dir().string() + *value).c_str(), 1);
        else
            setenv(name, value->c_str(), 1);
    };
    set("XDG_STATE_HOME", c.xdgStateHome);
    set("HOME", c.home);

    const fs::path expected = c.expected.empty() ? fs::path() : place.dir() / c.expected;
    EXPECT_EQ(UpdateLog::DefaultPath(), expected);
}

INSTANTIATE_TEST_SUITE_P(Environment, LogPath, testing::ValuesIn(kPaths),
                         [](const auto& info) { return info.param.name; });

TEST(UpdateLogLine, HoldsTimeLocationClassStageAndCodeOnly)
{
    LogPlace place;
    std::ostringstream problems;
    const fs::path file = place.dir() / "deep" / "updates.log";
    UpdateLog log(file, problems);

    log.Append("bus 1 port 2.4", "old", UpdateResult{0, 0});
    log.Append("bus 1\tport\n3", "corrupted", UpdateResult{255, 1});

    const std::vector<std::string> lines = linesOf(file);
    ASSERT_EQ(lines.size(), 2u);
    const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    const std::vector<std::pair<std::string, std::string>> expected = {{"bus 1 port 2.4", "old\t0\t0"},
                                                                       {"bus 1 port 3", "corrupted\t255\t1"}};
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::size_t tab = lines[n].find('\t');
        ASSERT_NE(tab, std::string::npos);
        EXPECT_TRUE(std::regex_match(lines[n].substr(0, tab), time)) << lines[n];
        EXPECT_EQ(lines[n].substr(tab + 1), expected[n].first + "\t" + expected[n].second);
    }
    EXPECT_EQ(problems.str(), "");
}

using UpdateLogOnBench = CliOnBench;

TEST_F(UpdateLogOnBench, RecordsEveryBoardUpdatedWithItsResult)
{
    LogPlace place;
    std::ostringstream problems;
    UpdateLog updates(place.dir() / "updates.log", problems);
    log = &updates;
    bench.plug(0, sim::presets::oldStyle());
    bench.plug(3, sim::presets::corruptSilentEeprom(helper));

    ASSERT_EQ(run({"--update", "all"}), kExitSomeFailed);

    const std::vector<std::string> lines = linesOf(place.dir() / "updates.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("\tbus 0 port 1\told\t0\t0")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("\tbus 0 port 4\tcorrupted\t0\t9")) << lines[1];
}

TEST_F(UpdateLogOnBench, UnwritableLogFailsNoUpdateAndIsToldOnce)
{
    LogPlace place;
    const fs::path blocker = place.dir() / "a-file";
    std::ofstream(blocker) << "not a directory";
    UpdateLog updates(blocker / "kv4810-idupdate" / "updates.log", err);
    log = &updates;
    bench.plug(0, sim::presets::oldStyle());
    bench.plug(1, sim::presets::oldStyle());

    EXPECT_EQ(run({"--update", "all"}), kExitSuccess);

    EXPECT_EQ(headerOf(0)[2], 0x2E);
    EXPECT_EQ(headerOf(1)[2], 0x2E);
    const std::string told = err.str();
    const std::string message = "cannot write the update log " + (blocker / "kv4810-idupdate" / "updates.log").string();
    ASSERT_NE(told.find(message), std::string::npos) << told;
    EXPECT_EQ(told.find(message, told.find(message) + 1), std::string::npos) << "told more than once: " << told;
}

} // namespace
