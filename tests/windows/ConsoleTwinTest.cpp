// SPDX-License-Identifier: MIT
// The console twin kv4810-idupdate.com as it is typed in a console: every exit status, --json,
// the update log under %LOCALAPPDATA%, a start without QORVEL.dll, and one updater at a time,
// through the simulated QORVEL.dll beside it.
#include "BackgroundProgram.h"
#include "EepromDump.h"
#include "LocalAppData.h"
#include "ProgramFolder.h"
#include "UpdaterLock.h"
#include "UpdaterMutex.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr DWORD kTimeoutMs = 60000;

// What the twin says first whenever it reaches the simulated boards of these tests.
constexpr std::string_view kSimulatedNotice = "simulated boards: no real board is touched\n";

struct Finished {
    DWORD Status = 0;
    std::string Out;
    std::string Err;
};

// Everything written into the pipe until its last writer closes it.
std::string ReadAll(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

HANDLE InheritablePipe(HANDLE& readEnd)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    return writeEnd;
}

// Runs `program` with `arguments` and the simulated boards of `rack`, as a console would.
Finished RunInConsole(const fs::path& program, const std::wstring& arguments, const std::string& rack)
{
    SetEnvironmentVariableA("QORVEL_SIM_RACK", rack.c_str());
    HANDLE outRead = nullptr;
    HANDLE errRead = nullptr;
    const HANDLE outWrite = InheritablePipe(outRead);
    const HANDLE errWrite = InheritablePipe(errRead);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    Finished finished;
    const bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        program.parent_path().c_str(), &startup, &process);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (started) {
        std::thread errReader([&] { finished.Err = ReadAll(errRead); });
        finished.Out = ReadAll(outRead);
        errReader.join();
        if (WaitForSingleObject(process.hProcess, kTimeoutMs) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 99);
        GetExitCodeProcess(process.hProcess, &finished.Status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        finished.Status = 0xFFFFFFFF;
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return finished;
}

fs::path ConsoleTwin()
{
    return ProgramFolder() / "kv4810-idupdate.com";
}

struct ConsoleCase {
    std::string Name;
    std::string Rack;
    std::wstring Arguments;
    DWORD Status;
    std::string Out;              // standard output holds it (all of it when it ends with a line break)
    std::string Err;              // standard error holds it; empty: standard error stays empty
    std::vector<std::string> Log; // the update log's lines without their time
};

void PrintTo(const ConsoleCase& c, std::ostream* os)
{
    *os << c.Name;
}

const ConsoleCase kCases[] = {
    {"ListExitsWith0",
     "old@0,new@2,corrupt@5",
     L"--list",
     0,
     "index 0 (location unknown): old, product 5107, vendor unknown\n"
     "index 2 (location unknown): new, product 5107, vendor unknown\n"
     "index 5 (location unknown): corrupted, product 5107, vendor unknown: probe failed with status 9\n",
     "",
     {}},
    {"ListJson",
     "old@0,corrupt-silent@3",
     L"--list --json",
     0,
     "{\"boards\":[{\"class\":\"old\",\"index\":0,\"location\":\"\",\"product_id\":\"5107\",\"vendor_id\":null},"
     "{\"class\":\"corrupted\",\"index\":3,\"location\":\"\",\"product_id\":\"5107\",\"reason\":\"probe failed with "
     "status 9\",\"status\":9,\"vendor_id\":null}]}\n",
     "",
     {}},
    {"NoBoardExitsWith3", "", L"--list", 3, "\n", "No KV-4810 board found.", {}},
    {"UpdateExitsWith0AndIsLogged",
     "old@1",
     L"--update 1",
     0,
     "index 1 (location unknown): updated",
     "",
     {"\told\tbegun\tbefore c047050751000000",
      "\told\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000"}},
    {"FailedUpdateExitsWith1",
     "old@0:fail-write=9",
     L"--update all",
     1,
     "index 0 (location unknown): Error 9 on write; run the command again to retry, or see Support in the README "
     "for help.",
     "",
     {"\told\tbegun\tbefore c047050751000000", "\told\t0\t9\twipe 0\tbefore c047050751000000\tafter -"}},
    {"NewStyleWithoutForceExitsWith4",
     "new@2",
     L"--update 2",
     4,
     "already holds the new ID; --force rewrites it",
     "",
     {}},
    {"WatchCountEndsAtTheFirstFailureWith1",
     "old@0,old@1:fail-load=5,old@2",
     L"--watch --count 1",
     1,
     "index 0 (location unknown): updated\nindex 1 (location unknown): Error 5 on Vend_Ax; replug the board to "
     "retry, or see Support in the README for help.\n1 updated, 0 confirmed, 1 failed.",
     "",
     {"\told\tbegun\tbefore c047050751000000", "\told\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000",
      "\told\t2\t5\tno wipe\tbefore -\tafter -"}},
    {"WatchSeesAReplugTheRackSettingAsksFor",
     "old@1:replug",
     L"--watch --count 1",
     0,
     "index 1 (location unknown): updated\n"
     "index 1 (location unknown): left the list after replug (new identity not visible here)",
     "",
     {"\told\tbegun\tbefore c047050751000000",
      "\told\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000"}},
    {"UsageErrorExitsWith2", "", L"--frobnicate", 2, "\n", "unknown option --frobnicate", {}},
    {"HelpExitsWith0", "", L"--help", 0, "Usage: kv4810-idupdate ", "", {}},
    {"VersionExitsWith0", "", L"--version", 0, "kv4810-idupdate " KV4810_VERSION "\n", "", {}},
};

class ConsoleTwinCommand : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleTwinCommand, PrintsAndExitsAsOnLinux)
{
    const ConsoleCase& c = GetParam();
    const LocalAppData appData;

    const Finished finished = RunInConsole(ConsoleTwin(), c.Arguments, c.Rack);

    EXPECT_EQ(finished.Status, c.Status) << finished.Out << finished.Err;
    std::string out = finished.Out;
    std::erase(out, '\r');
    if (c.Out.ends_with('\n')) {
        EXPECT_EQ(out, c.Out == "\n" ? "" : c.Out);
    } else {
        EXPECT_NE(out.find(c.Out), std::string::npos) << out;
    }
    std::string err = finished.Err;
    std::erase(err, '\r');
    if (err.starts_with(kSimulatedNotice))
        err.erase(0, kSimulatedNotice.size());
    if (c.Err.empty()) {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_NE(err.find(c.Err), std::string::npos) << finished.Err;
    }
    EXPECT_EQ(appData.LogLines(), c.Log);
}

INSTANTIATE_TEST_SUITE_P(Commands, ConsoleTwinCommand, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.Name; });

TEST(ConsoleTwin, AnnouncesTheSimulatedDllBeforeAnythingElseButNotForHelp)
{
    const LocalAppData appData;

    const Finished listed = RunInConsole(ConsoleTwin(), L"--list", "old@0");
    const Finished updated = RunInConsole(ConsoleTwin(), L"--update all", "old@0");
    const Finished helped = RunInConsole(ConsoleTwin(), L"--help", "old@0");

    for (const Finished& reached : {listed, updated}) {
        std::string err = reached.Err;
        std::erase(err, '\r');
        EXPECT_TRUE(err.starts_with(kSimulatedNotice)) << err;
    }
    EXPECT_EQ(helped.Err.find("simulated"), std::string::npos) << "--help loads no device library";
}

TEST(ConsoleTwin, WithoutQorvelDllExitsWith3AndSaysWhatToInstall)
{
    const fs::path folder = fs::temp_directory_path() / ("kv4810-no-dll-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(ConsoleTwin(), folder / "kv4810-idupdate.com");

    const Finished listed = RunInConsole(folder / "kv4810-idupdate.com", L"--list", "old@0");
    const Finished helped = RunInConsole(folder / "kv4810-idupdate.com", L"--help", "old@0");

    EXPECT_EQ(listed.Status, 3u);
    EXPECT_NE(listed.Err.find("QORVEL.dll was not found"), std::string::npos) << listed.Err;
    EXPECT_NE(listed.Err.find("driver package"), std::string::npos) << listed.Err;
    EXPECT_EQ(helped.Status, 0u) << "--help needs no device library";
    fs::remove_all(folder);
}

constexpr char kStationGreeting[] = "Watching for KV-4810 boards";

// Runs the twin as RunInConsole does, and returns the simulated boards' EEPROMs as it left them.
EepromDump EepromsAfter(const std::wstring& arguments, const std::string& rack, Finished& finished)
{
    const fs::path dump =
        fs::temp_directory_path() / ("kv4810-console-" + std::to_string(GetCurrentProcessId()) + ".txt");
    fs::remove(dump);
    SetEnvironmentVariableW(L"QORVEL_SIM_EEPROM_DUMP", dump.c_str());
    finished = RunInConsole(ConsoleTwin(), arguments, rack);
    SetEnvironmentVariableW(L"QORVEL_SIM_EEPROM_DUMP", nullptr);
    EepromDump eeproms = ReadEepromDump(dump);
    fs::remove(dump);
    return eeproms;
}

// --inspect over the maker's library: the helper in RAM, each header read and decoded, the road's
// guard on the bare controller, and nothing written to any EEPROM or to the update log.
TEST(ConsoleTwin, InspectReadsEachHeaderAndWritesNothing)
{
    const LocalAppData appData;
    const std::string rack = "old@0,bare-foreign@1";
    Finished listed;
    const EepromDump before = EepromsAfter(L"--list", rack, listed);

    Finished inspected;
    const EepromDump after = EepromsAfter(L"--inspect all", rack, inspected);

    EXPECT_EQ(inspected.Status, 0u) << inspected.Out << inspected.Err;
    EXPECT_EQ(after, before);
    std::string out = inspected.Out;
    std::erase(out, '\r');
    EXPECT_NE(out.find("index 0 (location unknown): old, product 5107, vendor unknown\n"
                       "  header c0 47 05 07 51 00 00 00: marker c0 (the controller takes its IDs from it)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  an update does not write it: not a KV-4810, its EEPROM holds a boot header for "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("if it is one, kv4810-idupdate --update 1 --force (while it is the only board listed that "
                       "reports its product ID) writes it\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n2 inspected, 0 failed.\n"), std::string::npos) << out;
    EXPECT_EQ(appData.LogLines(), std::vector<std::string>{});
}

struct SecondUpdaterCase {
    std::string Name;
    std::wstring Arguments;
};

void PrintTo(const SecondUpdaterCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SecondUpdater : public testing::TestWithParam<SecondUpdaterCase> {};

TEST_P(SecondUpdater, IsRefusedWhileAStationRunsAndWritesNothing)
{
    const LocalAppData appData;
    Finished listed;
    const EepromDump untouched = EepromsAfter(L"--list", "old@1", listed);
    ASSERT_EQ(untouched.size(), 1u);
    BackgroundProgram station(ConsoleTwin(), L"--watch", "new@0");
    ASSERT_TRUE(station.WaitForOutput(kStationGreeting)) << "the station did not start";

    Finished second;
    const EepromDump eeproms = EepromsAfter(GetParam().Arguments, "old@1", second);

    EXPECT_EQ(second.Status, 1u) << second.Out << second.Err;
    EXPECT_NE(second.Err.find(kAnotherUpdaterText), std::string::npos) << second.Err;
    EXPECT_EQ(second.Out, "");
    // Refused before the device library was asked anything, or at least before any write.
    EXPECT_TRUE(eeproms.empty() || eeproms == untouched);
    EXPECT_EQ(appData.LogLines(), std::vector<std::string>{});

    // A station that dies holding the lock leaves it to the next updater. Wine's server lets go
    // of a dead process's mutexes a moment after the process ends, so the next updater may
    // meet the lock still held once or twice.
    station.Kill();
    Finished after;
    for (int attempt = 0; attempt < 20; ++attempt) {
        after = RunInConsole(ConsoleTwin(), L"--update all", "old@1");
        if (after.Err.find(kAnotherUpdaterText) == std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(after.Status, 0u) << after.Out << after.Err;
}

// Over the maker's library, which binds every bare FX2 and says no vendor, a board is written only
// when its EEPROM holds a KV-4810's header, whatever it reports: among bare controllers only the
// wiped KV-4810; among boards reporting the old product ID not another product booting its
// firmware from the EEPROM (marker 0xC2), nor a board whose header was erased. Named by index
// with --force among other boards reporting its product ID, a board is still not written.
struct RefusalCase {
    std::string Name;
    std::string Rack;
    std::vector<unsigned> Untouched; // boards with an EEPROM to dump that must stay as they were
    std::vector<unsigned> Written;
    std::string Summary;
    std::string Line; // a line --update all prints
    unsigned Forced;  // an index --force names among others
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.Name;
}

const RefusalCase kRefusalCases[] = {
    {"BareControllers",
     "bare-blank@0,bare-foreign@1,corrupt-zero@2,bare-no-eeprom@3,corrupt-wiped@4",
     {0, 1, 2},
     {4},
     "1 updated, 0 failed, 4 skipped as not KV-4810 boards.",
     "kv4810-idupdate --update 1 --force (while it is the only board listed that reports its product ID)",
     1},
    {"OldProductIds",
     "old@0,other-c2@1,corrupt-erased@2,corrupt@3",
     {1, 2},
     {0, 3},
     "2 updated, 0 failed, 2 skipped as not KV-4810 boards.",
     "index 1 (location unknown): not written: not a KV-4810, its EEPROM holds a boot header for 1209:5107 from "
     "which the board loads its own firmware (first byte c2)",
     1},
};

class ConsoleTwinRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ConsoleTwinRefusal, WritesOnlyBoardsWhoseEepromHoldsAKv4810Header)
{
    const RefusalCase& c = GetParam();
    const LocalAppData appData;
    Finished listed;
    const EepromDump before = EepromsAfter(L"--list", c.Rack, listed);

    Finished update;
    const EepromDump after = EepromsAfter(L"--update all", c.Rack, update);

    EXPECT_EQ(update.Status, 0u) << update.Out << update.Err;
    EXPECT_NE(update.Out.find(c.Summary), std::string::npos) << update.Out;
    EXPECT_NE(update.Out.find(c.Line), std::string::npos) << update.Out;
    for (unsigned board : c.Untouched)
        EXPECT_EQ(after.at(board), before.at(board)) << "board " << board << " was written";
    for (unsigned board : c.Written)
        EXPECT_EQ(std::vector<std::uint8_t>(after.at(board).begin(), after.at(board).begin() + 3),
                  (std::vector<std::uint8_t>{0xC0, 0x61, 0x2E}))
            << "board " << board;
    Finished forced;
    EXPECT_EQ(EepromsAfter(L"--update " + std::to_wstring(c.Forced) + L" --force", c.Rack, forced).at(c.Forced),
              before.at(c.Forced));
    EXPECT_EQ(forced.Status, 4u) << forced.Out;
}

INSTANTIATE_TEST_SUITE_P(Racks, ConsoleTwinRefusal, testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return info.param.Name; });

// Alone, a bare controller named by index with --force is written: nothing else can be meant.
TEST(ConsoleTwinOnBareControllers, AloneIsWrittenWhenNamedByIndexWithForce)
{
    const LocalAppData appData;
    Finished listed;
    const EepromDump before = EepromsAfter(L"--list", "bare-foreign@0", listed);

    Finished forced;
    EXPECT_NE(EepromsAfter(L"--update 0 --force", "bare-foreign@0", forced).at(0), before.at(0));
    EXPECT_EQ(forced.Status, 0u) << forced.Out << forced.Err;
}

INSTANTIATE_TEST_SUITE_P(Commands, SecondUpdater,
                         testing::Values(SecondUpdaterCase{"UpdateAll", L"--update all"},
                                         SecondUpdaterCase{"UpdateIndex", L"--update 1 --force"},
                                         SecondUpdaterCase{"Station", L"--watch --count 1"},
                                         SecondUpdaterCase{"Inspect", L"--inspect all"}),
                         [](const auto& info) { return info.param.Name; });

// Updates of simulated boards are recorded, but never in the user's own log, the record of what
// real boards held.
TEST(ConsoleTwinOnSimulatedBoards, KeepsItsUpdatesOutOfTheUsersLog)
{
    const LocalAppData appData;

    const Finished updated = RunInConsole(ConsoleTwin(), L"--update all", "old@1");

    EXPECT_EQ(updated.Status, 0u) << updated.Out << updated.Err;
    EXPECT_EQ(appData.LogLines().size(), 2u) << "begun and outcome, in the simulated boards' log";
    EXPECT_FALSE(appData.HasUsersLog());
}

// A mutex that another user made first under `name`, as they would make it: owned by them, and
// open to them alone or to everyone. Held for the test's life. (Wine lets the test name another
// user as the owner; on Windows only that user could.)
class Squatter {
public:
    Squatter(const std::wstring& name, bool shutOut)
    {
        const std::wstring other = L"S-1-5-21-0-0-0-2000";
        const std::wstring sddl = L"O:" + other + L"D:P(A;;GA;;;" + (shutOut ? other : L"WD") + L")";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        mutex_ = CreateMutexW(&attributes, TRUE, name.c_str());
        LocalFree(descriptor);
    }
    ~Squatter()
    {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;
    bool Holds() const { return mutex_ != nullptr; }

private:
    HANDLE mutex_;
};

struct SquatCase {
    std::string Name;
    bool SessionName; // the session's name is squatted too, not only the user's
    bool ShutOut;     // the squatter's mutex is open to the squatter alone
};

void PrintTo(const SquatCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SquattedLock : public testing::TestWithParam<SquatCase> {};

TEST_P(SquattedLock, DoesNotStopTheProgram)
{
    const SquatCase& c = GetParam();
    const LocalAppData appData;
    const Squatter user(win32ui::UserUpdaterMutexName(), c.ShutOut);
    std::optional<Squatter> session;
    if (c.SessionName)
        session.emplace(win32ui::SessionUpdaterMutexName(), c.ShutOut);
    ASSERT_TRUE(user.Holds() && (!session || session->Holds()));

    const Finished updated = RunInConsole(ConsoleTwin(), L"--update all", "old@1");

    EXPECT_EQ(updated.Status, 0u) << updated.Out << updated.Err;
    EXPECT_NE(updated.Out.find("index 1 (location unknown): updated"), std::string::npos) << updated.Out;
}

INSTANTIATE_TEST_SUITE_P(Squatters, SquattedLock,
                         testing::Values(SquatCase{"UserNameOpenToAll", false, false},
                                         SquatCase{"UserNameShutOut", false, true},
                                         SquatCase{"BothNamesOpenToAll", true, false},
                                         SquatCase{"BothNamesShutOut", true, true}),
                         [](const auto& info) { return info.param.Name; });

// With both names made first by another user, this user's lock file still keeps a second
// updater off the boards a station writes.
TEST(SquattedLock, BothNamesTakenLeaveTheLockFileToKeepUpdatersApart)
{
    const LocalAppData appData;
    const Squatter user(win32ui::UserUpdaterMutexName(), true);
    const Squatter session(win32ui::SessionUpdaterMutexName(), true);
    ASSERT_TRUE(user.Holds() && session.Holds());
    BackgroundProgram station(ConsoleTwin(), L"--watch", "new@0");
    ASSERT_TRUE(station.WaitForOutput(kStationGreeting)) << "the station did not start";

    const Finished second = RunInConsole(ConsoleTwin(), L"--update all", "old@1");

    EXPECT_EQ(second.Status, 1u) << second.Out << second.Err;
    EXPECT_NE(second.Err.find(kAnotherUpdaterText), std::string::npos) << second.Err;
}

TEST(SquattedLock, LeavesTheSessionsNameToKeepUpdatersApart)
{
    const Squatter user(win32ui::UserUpdaterMutexName(), false);
    ASSERT_TRUE(user.Holds());
    BackgroundProgram station(ConsoleTwin(), L"--watch", "new@0");
    ASSERT_TRUE(station.WaitForOutput(kStationGreeting)) << "the station did not start";

    const Finished second = RunInConsole(ConsoleTwin(), L"--update all", "old@1");

    EXPECT_EQ(second.Status, 1u) << second.Out << second.Err;
    EXPECT_NE(second.Err.find(kAnotherUpdaterText), std::string::npos) << second.Err;
}

} // namespace
