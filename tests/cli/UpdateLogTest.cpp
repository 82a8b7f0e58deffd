// SPDX-License-Identifier: MIT
// The update log: where it lives, what one line holds, that --update writes one line per board
// updated, and that a log that cannot be written fails no update and is reported once.
#include "UpdateLog.h"
#include "BoardIds.h"
#include "CliOnRack.h"
#include "CommandLine.h"
#include "DeviceLibrary.h"
#include "DeviceStatus.h"
#include "IDProgram.h"
#include "SimDevices.h"
#include "VendAxes.h"
#include "helper_protocol.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

namespace fs = std::filesystem;

// Where the header holds the vendor ID's high byte, which the update changes from 05 to 2E.
constexpr std::size_t kVendorHighByte = BOOT_VID_OFFSET + 1;

std::vector<std::string> LinesOf(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs `work` in a child process and returns the text it hands back: the way to hear from a
// process run under limits that must not reach the tests.
std::string ReportFromChild(const std::function<std::string()>& work)
{
    int report[2];
    if (::pipe(report) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const std::string text = work();
        ::_exit(::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(report[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

// A write past `bytes` then fails with EFBIG, after a short write up to it, as one on a full disk
// fails with ENOSPC.
void LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A scratch directory and the environment the log reads, both put back afterwards.
class LogPlace {
public:
    LogPlace() : dir_(fs::temp_directory_path() / ("kv4810-log-" + std::to_string(::getpid())))
    {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Save("XDG_STATE_HOME");
        Save("HOME");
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
    const fs::path& Dir() const { return dir_; }

private:
    void Save(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    fs::path dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct PathCase {
    std::string Name;
    std::optional<std::string> XdgStateHome; // relative to the scratch directory when not absolute
    std::optional<std::string> Home;
    std::string Expected; // relative to the scratch directory; empty: none
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.Name;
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
            setenv(name, (place.Dir().string() + *value).c_str(), 1);
        else
            setenv(name, value->c_str(), 1);
    };
    set("XDG_STATE_HOME", c.XdgStateHome);
    set("HOME", c.Home);

    const fs::path expected = c.Expected.empty() ? fs::path() : place.Dir() / c.Expected;
    EXPECT_EQ(UpdateLog::DefaultPath(), expected);
}

INSTANTIATE_TEST_SUITE_P(Environment, LogPath, testing::ValuesIn(kPaths),
                         [](const auto& info) { return info.param.Name; });

TEST(UpdateLogLine, HoldsTimeLocationClassResultWipeAndHeaders)
{
    LogPlace place;
    std::ostringstream problems;
    const fs::path file = place.Dir() / "deep" / "updates.log";
    UpdateLog log(file, problems);
    const std::vector<std::uint8_t> oldHeader{0xC0, 0x47, 0x05, 0x07, 0x51, 0x00, 0x00, 0x00};

    log.Append({"bus 1 port 2.4", "old"},
               {kUpdateSucceeded, std::nullopt, {}, oldHeader, {IDHeader.begin(), IDHeader.end()}});
    log.Append({"bus 1\tport\n3", "corrupted"}, {UpdateResult{UpdateStage::Mismatch, kMismatchCode}, kStatusNoDevice});
    // A read-back equal to what was there before: the write did not take.
    log.Append({"bus 1 port 4", "old"},
               {UpdateResult{UpdateStage::Mismatch, kMismatchCode}, 0, {}, oldHeader, oldHeader});

    const std::vector<std::string> lines = LinesOf(file);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"bus 1 port 2.4", "old\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000"},
        {"bus 1 port 3", "corrupted\t255\t1\twipe 4\tbefore -\tafter -"},
        {"bus 1 port 4", "old\t255\t1\twipe 0\tbefore c047050751000000\tafter c047050751000000\twrite did not take"}};
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::size_t tab = lines[n].find('\t');
        ASSERT_NE(tab, std::string::npos);
        EXPECT_TRUE(std::regex_match(lines[n].substr(0, tab), time)) << lines[n];
        EXPECT_EQ(lines[n].substr(tab + 1), expected[n].first + "\t" + expected[n].second);
    }
    EXPECT_EQ(problems.str(), "");
}

TEST(UpdateLogFile, IsCreatedForItsOwnerOnly)
{
    LogPlace place;
    std::ostringstream problems;
    const fs::path file = place.Dir() / "state" / "kv4810-idupdate" / "updates.log";
    // Whatever the user's umask lets through, the log keeps to its owner.
    const mode_t umaskBefore = ::umask(0);
    UpdateLog(file, problems).Append({"bus 1 port 2", "old"}, {kUpdateSucceeded, std::nullopt});
    ::umask(umaskBefore);

    const auto permissions = [](const fs::path& path) { return fs::status(path).permissions(); };
    EXPECT_EQ(permissions(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(permissions(file.parent_path()), fs::perms::owner_all);
    EXPECT_EQ(permissions(file.parent_path().parent_path()), fs::perms::owner_all);
    EXPECT_EQ(problems.str(), "");
}

// A log whose last line was cut short: the next record starts a line of its own, so no two
// records ever share one. Made by a record that a file-size limit (as a full disk would) cut short
// in a child process, or by a writer that left the log without its last line break.
struct TornLogCase {
    const char* Name;
    bool CutByTheLimit; // else the log is left ending in "begun" with no line break
};

void PrintTo(const TornLogCase& c, std::ostream* os)
{
    *os << c.Name;
}

const TornLogCase kTornLogs[] = {{"RecordCutShortByAFullDisk", true}, {"LogLeftWithoutItsLastLineBreak", false}};

class TornLog : public testing::TestWithParam<TornLogCase> {};

// Writes the begun record under a file-size limit of `bytes`, in a child; returns what it told.
std::string RecordUnderLimit(const fs::path& file, rlim_t bytes)
{
    return ReportFromChild([&] {
        LimitFileSize(bytes);
        std::ostringstream told;
        UpdateLog(file, told).Begun({"bus 1 port 2", "old"}, {0xC0, 0x47, 0x05, 0x07, 0x51, 0x00, 0x00, 0x00});
        return told.str();
    });
}

TEST_P(TornLog, NextRecordStartsALineOfItsOwn)
{
    LogPlace place;
    const fs::path file = place.Dir() / "updates.log";
    constexpr rlim_t kCut = 30;
    if (GetParam().CutByTheLimit) {
        const std::string told = RecordUnderLimit(file, kCut);
        EXPECT_NE(told.find("cannot write to it: only 30 of"), std::string::npos) << told;
    } else {
        std::ofstream(file) << "2027-01-05T00:00:00Z\tbus 1 port 2\told\tbegun";
    }
    std::ostringstream problems;

    UpdateLog(file, problems).Append({"bus 1 port 2", "old"}, {kUpdateSucceeded, std::nullopt});

    EXPECT_EQ(problems.str(), "");
    const std::vector<std::string> lines = LinesOf(file);
    ASSERT_EQ(lines.size(), 2u);
    if (GetParam().CutByTheLimit) {
        EXPECT_EQ(lines[0].size(), kCut);
    }
    const std::regex timeStamp("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z");
    const auto stamps = [&timeStamp](const std::string& line) {
        return std::distance(std::sregex_iterator(line.begin(), line.end(), timeStamp), std::sregex_iterator());
    };
    EXPECT_EQ(stamps(lines[0]), 1) << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1],
        std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z\tbus 1 port 2\told\t0\t0\tno wipe\tbefore -\tafter -)")))
        << lines[1];
}

INSTANTIATE_TEST_SUITE_P(Logs, TornLog, testing::ValuesIn(kTornLogs), [](const auto& info) { return info.param.Name; });

// The command line on the rack, logging into a scratch folder of its own.
class UpdateLogOnRack : public CliOnRack {
protected:
    UpdateLogOnRack() { program_.Log = &updates_; }

    std::vector<std::string> LogLines() const { return LinesOf(place_.Dir() / "updates.log"); }

    LogPlace place_;
    std::ostringstream problems_;
    UpdateLog updates_{place_.Dir() / "updates.log", problems_};
};

TEST_F(UpdateLogOnRack, RecordsEveryBoardUpdatedWithItsResult)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(2, rack::presets::OldStyle());
    // Both header writes fail (calls 3 and on are the update's, after the listing's two).
    rack_.InjectFault(2, 3 + kRAMImageChunkCount + 4, {rack::CallFault::FaultKind::FailWithStatus, kStatusPipe});
    rack_.InjectFault(2, 3 + 2 * (kRAMImageChunkCount + 4) + 1,
                      {rack::CallFault::FaultKind::FailWithStatus, kStatusPipe});
    rack_.Plug(3, rack::presets::CorruptSilentEeprom(helper_));

    ASSERT_EQ(Run({"--update", "all"}), kExitSomeFailed);

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 5u);
    const std::string expected[] = {
        "\tbus 0 port 1\told\tbegun\tbefore c047050751000000",
        "\tbus 0 port 1\told\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000",
        "\tbus 0 port 3\told\tbegun\tbefore c047050751000000",
        "\tbus 0 port 3\told\t0\t9\twipe 0\tbefore c047050751000000\tafter -",
        // Refused before any write: no begun line.
        "\tbus 0 port 4\tcorrupted\t0\t51\tno wipe\tbefore -\tafter -",
    };
    for (std::size_t n = 0; n < lines.size(); ++n)
        EXPECT_TRUE(lines[n].ends_with(expected[n])) << lines[n];
}

// The library's header write, after which the process is killed, as by kill -9.
std::uint32_t WriteHeaderThenDie(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    const std::uint32_t status = qorvel_sim::Library().GenericVendorWrite(device, request, value, index, length, data);
    if (request == HELPER_REQ_EEPROM && length == BOOT_HEADER_LENGTH)
        ::kill(::getpid(), SIGKILL);
    return status;
}

// A program killed right after the header write: the log already holds what the board held, in a
// line that says the update was begun.
TEST_F(UpdateLogOnRack, BegunRecordSurvivesAProgramKilledAfterTheHeaderWrite)
{
    rack_.Plug(2, rack::presets::OldStyle());

    const pid_t child = ::fork();
    if (child == 0) {
        DeviceLibrary dying = qorvel_sim::Library();
        dying.GenericVendorWrite = WriteHeaderThenDie;
        InstallBackend(qorvel_sim::SimBackend(dying));
        Run({"--update", "2"});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the update ran to its end";

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("\tbus 0 port 3\told\tbegun\tbefore c047050751000000")) << lines[0];
}

TEST_F(UpdateLogOnRack, BoardPulledMidUpdateIsLoggedWhereItWas)
{
    rack_.Plug(2, rack::presets::OldStyle());
    // The listing's probe makes two calls; the third is the update's first.
    rack_.InjectFault(2, 3, rack::CallFault{rack::CallFault::FaultKind::Unplug});

    ASSERT_EQ(Run({"--update", "2"}), kExitSomeFailed);

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("\tbus 0 port 3\told\t2\t4\tno wipe\tbefore -\tafter -")) << lines[0];
}

TEST_F(UpdateLogOnRack, UnwritableLogFailsNoUpdateAndIsToldOnce)
{
    const fs::path blocker = place_.Dir() / "a-file";
    std::ofstream(blocker) << "not a directory";
    UpdateLog blocked(blocker / "kv4810-idupdate" / "updates.log", err_);
    program_.Log = &blocked;
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());

    EXPECT_EQ(Run({"--update", "all"}), kExitSuccess);

    const std::vector<std::uint8_t> newHeader(IDHeader.begin(), IDHeader.end());
    EXPECT_EQ(HeaderOf(0), newHeader);
    EXPECT_EQ(HeaderOf(1), newHeader);
    const std::string told = err_.str();
    const std::string message = "cannot write the update log " + (blocker / "kv4810-idupdate" / "updates.log").string();
    ASSERT_NE(told.find(message), std::string::npos) << told;
    EXPECT_EQ(told.find(message, told.find(message) + 1), std::string::npos) << "told more than once: " << told;
}

// Places where the log must not be written, each made by `prepare` in a scratch directory, and
// the limit the updating process runs under. The update goes on; the log is refused once.
struct HostileCase {
    std::string Name;
    std::function<fs::path(const fs::path& dir)> Prepare; // returns the log's path
    enum class LimitKind { None, Unprivileged, FileSize } Limit = LimitKind::None;
    std::string Reason; // part of the problem told
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.Name;
}

fs::path SymlinkTo(const fs::path& dir, const fs::path& target)
{
    fs::create_symlink(target, dir / "updates.log");
    return dir / "updates.log";
}

const HostileCase kHostile[] = {
    {"SymlinkToAnotherFile",
     [](const fs::path& dir) {
         std::ofstream(dir / "precious") << "precious\n";
         return SymlinkTo(dir, dir / "precious");
     },
     HostileCase::LimitKind::None, "a symbolic link stands at its place"},
    {"SymlinkToAFullDevice", [](const fs::path& dir) { return SymlinkTo(dir, "/dev/full"); },
     HostileCase::LimitKind::None, "a symbolic link stands at its place"},
    {"FifoWithoutReader",
     [](const fs::path& dir) {
         ::mkfifo((dir / "updates.log").c_str(), 0600);
         return dir / "updates.log";
     },
     HostileCase::LimitKind::None, "not a regular file"},
    {"FolderInTheWay",
     [](const fs::path& dir) {
         fs::create_directory(dir / "updates.log");
         return dir / "updates.log";
     },
     HostileCase::LimitKind::None, "cannot open it"},
    {"Unwritable",
     [](const fs::path& dir) {
         std::ofstream(dir / "updates.log") << "";
         fs::permissions(dir / "updates.log", fs::perms::owner_read);
         return dir / "updates.log";
     },
     HostileCase::LimitKind::Unprivileged, "cannot open it"},
    {"FullDisk",
     [](const fs::path& dir) {
         std::ofstream(dir / "updates.log") << "";
         return dir / "updates.log";
     },
     HostileCase::LimitKind::FileSize, "cannot write to it"},
};

class HostileLogPlace : public CliOnRack, public testing::WithParamInterface<HostileCase> {
protected:
    // Runs `--update 0` in a child under the case's limit; returns what the child reports: its
    // exit status, then the byte that tells the new vendor ID, then what it told on stderr.
    std::string UpdateInChild(const fs::path& file)
    {
        return ReportFromChild([&] {
            ApplyLimit(GetParam().Limit);
            UpdateLog updates(file, err_);
            program_.Log = &updates;
            const int status = Run({"--update", "0"});
            return std::to_string(status) + "\n" + std::to_string(HeaderOf(0)[kVendorHighByte]) + "\n" + err_.str();
        });
    }

    static void ApplyLimit(HostileCase::LimitKind limit)
    {
        if (limit == HostileCase::LimitKind::Unprivileged && ::geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0)
                ::_exit(2);
        }
        if (limit == HostileCase::LimitKind::FileSize)
            LimitFileSize(0);
    }
};

TEST_P(HostileLogPlace, IsNeverWrittenAndTheUpdateGoesOn)
{
    LogPlace place;
    ::chmod(place.Dir().c_str(), 0755);
    const fs::path file = GetParam().Prepare(place.Dir());
    const auto before = fs::symlink_status(file).type();
    rack_.Plug(0, rack::presets::OldStyle());

    const std::string report = UpdateInChild(file);

    std::istringstream lines(report);
    std::string status, vendorByte;
    std::getline(lines, status);
    std::getline(lines, vendorByte);
    const std::string told(std::istreambuf_iterator<char>(lines), {});
    EXPECT_EQ(status, std::to_string(kExitSuccess)) << report;
    EXPECT_EQ(vendorByte, std::to_string(IDHeader[kVendorHighByte])) << report;
    EXPECT_NE(told.find("cannot write the update log " + file.string() + " (" + GetParam().Reason), std::string::npos)
        << told;
    EXPECT_EQ(fs::symlink_status(file).type(), before);
    if (fs::exists(place.Dir() / "precious")) {
        EXPECT_EQ(LinesOf(place.Dir() / "precious"), std::vector<std::string>{"precious"});
    }
    if (fs::is_regular_file(fs::symlink_status(file))) {
        EXPECT_EQ(fs::file_size(file), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, HostileLogPlace, testing::ValuesIn(kHostile),
                         [](const auto& info) { return info.param.Name; });

} // namespace
