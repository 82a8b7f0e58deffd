// SPDX-License-Identifier: MIT
// --watch on simulated boards plugged, unplugged and replugged between scans by a script: the
// events for a stream of boards of every kind, the update log, a stop request during an update,
// and --count.
#include "BackendEnvironment.h"
#include "CliOnRack.h"
#include "CommandLine.h"
#include "DeviceLibrary.h"
#include "DeviceStatus.h"
#include "IDProgram.h"
#include "ReaderGoesAway.h"
#include "RunCommandLine.h"
#include "ScanBoards.h"
#include "ScriptedEvents.h"
#include "ScriptedPacing.h"
#include "StopSignals.h"
#include "UpdateLog.h"
#include "WatchPacing.h"
#include "helper_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <streambuf>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using rack::CallFault;

const std::vector<std::uint8_t> kNewHeader(IDHeader.begin(), IDHeader.end());
constexpr char kGuidance[] = "; replug the board to retry, or see Support in the README for help.";
constexpr char kForeignHolds[] = "a boot header for 0000:0000 (first byte 00)";

// Hears of every EEPROM write before it goes out.
std::function<void(std::uint32_t device)> onEepromWrite;

std::uint32_t WatchedWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                           std::uint32_t length, const std::uint8_t* data) noexcept
{
    if (request == HELPER_REQ_EEPROM && onEepromWrite)
        onEepromWrite(device);
    return qorvel_sim::Library().GenericVendorWrite(device, request, value, index, length, data);
}

// The device whose place the library no longer knows, as libusb between a board's disconnect and
// its going from the list: its place and vendor read as gone, though the board still answers.
std::optional<std::uint32_t> leavingDevice;

DeviceLibrary WatchedTransfers()
{
    DeviceLibrary watched = qorvel_sim::Library();
    watched.GenericVendorWrite = WatchedWrite;
    return watched;
}

// The rack's backend with its EEPROM writes heard and the leaving device's place gone.
class WatchedRack : public RackWithoutEvents {
public:
    WatchedRack() : RackWithoutEvents(WatchedTransfers()) {}
    std::uint32_t Location(std::uint32_t device, std::string& location) const override
    {
        return device == leavingDevice ? kStatusNoDevice : RackWithoutEvents::Location(device, location);
    }
    std::uint32_t VendorId(std::uint32_t device, std::uint32_t& vendorId) const override
    {
        return device == leavingDevice ? kStatusNoDevice : RackWithoutEvents::VendorId(device, vendorId);
    }
};

class WatchOnRack : public CliOnRack {
protected:
    void SetUp() override
    {
        CliOnRack::SetUp();
        program_.Backend = std::make_shared<WatchedRack>();
        fs::create_directories(scratch_);
        program_.Log = &updates_;
    }
    void TearDown() override
    {
        onEepromWrite = nullptr;
        leavingDevice.reset();
        fs::remove_all(scratch_);
        CliOnRack::TearDown();
    }

    int Watch(std::vector<std::function<void()>> steps, std::vector<std::string_view> options = {})
    {
        script_.emplace(std::move(steps));
        pacing_ = &*script_;
        options.insert(options.begin(), "--watch");
        return Run(options);
    }

    // The update log's lines without their time.
    std::vector<std::string> LogLines() const
    {
        std::ifstream in(scratch_ / "updates.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.find('\t') + 1));
        return lines;
    }

    void FailCall(unsigned device, unsigned call, std::uint32_t status)
    {
        rack_.InjectFault(device, call, CallFault{CallFault::FaultKind::FailWithStatus, status});
    }

    // Every request of the test goes through the watched transfers; the test program's own are
    // back after it.
    const InstalledBackend watched_{WatchedRack()};
    std::optional<ScriptedPacing> script_;
    const fs::path scratch_ = fs::temp_directory_path() / ("kv4810-watch-" + std::to_string(::getpid()));
    std::ostringstream problems_;
    UpdateLog updates_{scratch_ / "updates.log", problems_};
};

const std::string kStart[] = {
    "Watching for KV-4810 boards: each old or corrupted board is updated once as it is plugged in; Ctrl+C ends.",
    "Unplug each updated board and plug it back in to confirm it.",
};

// An old board, a corrupted KV-4810, one whose both attempts fail, a bare controller that is no
// KV-4810, a new-style board not yet replugged, one whose wiped header keeps it the bare
// controller and another product reporting the old product ID are there at the start; another
// old board comes later. Updated boards are confirmed whether their replug
// falls between two scans or a scan sees them gone; the failed board is left alone until it is replugged; the new-style
// board, once replugged, is listed as updated but was not this run's to confirm.
TEST_F(WatchOnRack, StreamOfBoardsGivesEachItsEventsAndLogLine)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::CorruptUnreadEeprom());
    rack_.Plug(2, rack::presets::OldStyle());
    // A scan makes two calls to an old board; the third and fourth are the holds of both attempts.
    FailCall(2, 3, kStatusIoError);
    FailCall(2, 4, kStatusIoError);
    // Its EEPROM holds no KV-4810 identity: the road refuses to write it.
    rack_.Plug(3, rack::presets::CorruptZeroFirstByte(helper_));
    rack_.Plug(4, rack::presets::NewStyleNotReplugged(helper_));
    // What an update cut short after the header's last bytes, and the wipe, leave: the board came
    // up as the bare controller, its EEPROM holding the new identity behind a cleared marker.
    rack_.Plug(6, rack::presets::CorruptZeroFirstByte(helper_));
    rack_.WriteEeprom(6, BOOT_HEADER_ADDR + BOOT_VID_OFFSET, std::span(IDHeader).subspan(BOOT_VID_OFFSET, 4));
    // Whatever it reports, an EEPROM that boots another product's firmware is not written unasked.
    rack_.Plug(7, rack::presets::OtherFirmwareBoot(0x1209));

    const int status = Watch({
        [&] {
            rack_.Plug(5, rack::presets::OldStyle());
            rack_.Replug(0);
            rack_.Unplug(1);
            rack_.Unplug(2);
        },
        [&] {
            rack_.Replug(1);
            rack_.Replug(2);
            rack_.Replug(4);
        },
        [&] { rack_.Unplug(0); },
        [] {},
    });

    EXPECT_EQ(status, kExitSomeFailed);
    std::vector<std::string> expected(std::begin(kStart), std::end(kStart));
    expected.insert(
        expected.end(),
        {
            // first scan
            "index 0 (bus 0 port 1): found old, 0547:5107",
            "index 1 (bus 0 port 2): found corrupted, 0547:5107: probe failed with status 9",
            "index 2 (bus 0 port 3): found old, 0547:5107",
            "index 3 (bus 0 port 4): found corrupted, 04b4:8613: unknown product ID in EEPROM (0000)",
            "index 4 (bus 0 port 5): found new, 0547:5107; already holds the new ID, left as it is: replug it",
            "index 6 (bus 0 port 7): found new, 04b4:8613; the bare FX2 controller: its EEPROM is checked before "
            "writing",
            "index 7 (bus 0 port 8): found old, 1209:5107",
            "index 0 (bus 0 port 1): updated",
            "index 1 (bus 0 port 2): updated",
            std::string("index 2 (bus 0 port 3): Error 1 on Vend_Ax") + kGuidance,
            "index 3 (bus 0 port 4): not written: not a KV-4810, its EEPROM holds " + std::string(kForeignHolds) +
                "; if it is one, kv4810-idupdate --update --at \"bus 0 port 4\" --force writes it",
            "index 6 (bus 0 port 7): updated",
            "index 7 (bus 0 port 8): not written: not a KV-4810, its EEPROM holds a boot header for 1209:5107 from "
            "which the board loads its own firmware (first byte c2); if it is one, kv4810-idupdate --update --at "
            "\"bus 0 port 8\" --force writes it",
            // second: 0 replugged in between, 1 and 2 unplugged, 5 plugged in
            "index 0 (bus 0 port 1): left the list",
            "index 1 (bus 0 port 2): left the list",
            "index 2 (bus 0 port 3): left the list",
            "index 0 (bus 0 port 1): confirmed, 2e61:d107",
            "index 5 (bus 0 port 6): found old, 0547:5107",
            "index 5 (bus 0 port 6): updated",
            // third: 1 and 2 plugged back in, 4 replugged
            "index 4 (bus 0 port 5): left the list",
            "index 1 (bus 0 port 2): confirmed, 2e61:d107",
            "index 2 (bus 0 port 3): found old, 0547:5107",
            "index 4 (bus 0 port 5): found updated, 2e61:d107",
            "index 2 (bus 0 port 3): updated",
            // fourth: 0 unplugged
            "index 0 (bus 0 port 1): left the list",
            "5 updated, 2 confirmed, 1 failed, 2 skipped as not KV-4810 boards.",
            "Unplug each updated board and plug it back in.",
        });
    EXPECT_EQ(OutLines(), expected);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "bus 0 port 1\told\tbegun\tbefore c047050751000000",
                              "bus 0 port 1\told\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000",
                              "bus 0 port 2\tcorrupted\tbegun\tbefore c047050751000000",
                              "bus 0 port 2\tcorrupted\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000",
                              "bus 0 port 3\told\t2\t1\tno wipe\tbefore -\tafter -",
                              "bus 0 port 4\tcorrupted\t0\t51\tno wipe\tbefore 0000000000000000\tafter -",
                              "bus 0 port 7\tnew\tbegun\tbefore 00612e07d1000000",
                              "bus 0 port 7\tnew\t0\t0\tno wipe\tbefore 00612e07d1000000\tafter c0612e07d1000000",
                              "bus 0 port 8\told\t0\t51\tno wipe\tbefore c209120751000000\tafter -",
                              "bus 0 port 6\told\tbegun\tbefore c047050751000000",
                              "bus 0 port 6\told\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000",
                              "bus 0 port 3\told\tbegun\tbefore c047050751000000",
                              "bus 0 port 3\told\t0\t0\tno wipe\tbefore c047050751000000\tafter c0612e07d1000000",
                          }));
    EXPECT_EQ(VendorWritesTo(4), 0u) << "the new-style board is left alone";
    EXPECT_EQ(rack_.Eeprom(7)[BOOT_MARKER_OFFSET], BOOT_MARKER_FIRMWARE) << "the other product keeps its firmware boot";
    EXPECT_EQ(HeaderOf(2), kNewHeader);
    EXPECT_EQ(HeaderOf(5), kNewHeader);
    EXPECT_EQ(HeaderOf(6), kNewHeader);
    EXPECT_EQ(script_->Pauses, std::vector<std::chrono::milliseconds>(5, kQuickScanPeriod));
    EXPECT_EQ(err_.str(), "");
}

// A scan that meets a board in the middle of its departure, its place no longer known: the board
// is gone, not a new one at an unknown place, and nothing is sent to it or counted for it.
TEST_F(WatchOnRack, BoardWhosePlaceIsGoneIsNotTakenForANewBoard)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    leavingDevice = 1;

    const int status = Watch({[&] {
        rack_.Unplug(1);
        leavingDevice.reset();
    }});

    EXPECT_EQ(status, kExitSuccess);
    std::vector<std::string> expected(std::begin(kStart), std::end(kStart));
    expected.insert(expected.end(),
                    {"index 0 (bus 0 port 1): found old, 0547:5107", "index 0 (bus 0 port 1): updated",
                     "1 updated, 0 confirmed, 0 failed.", "Unplug each updated board and plug it back in."});
    EXPECT_EQ(OutLines(), expected);
    EXPECT_EQ(VendorWritesTo(1), 0u);
}

// An index with --force confirms a board only where the library cannot say where boards are; a
// board whose place is gone because it is leaving does not make the places unknown.
TEST_F(WatchOnRack, ForceByIndexDoesNotConfirmABoardWhosePlaceIsGone)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(3, rack::presets::BareBlankEeprom());
    const std::vector<std::uint8_t> before = rack_.Eeprom(3);
    leavingDevice = 3;

    EXPECT_EQ(Run({"--update", "3", "--force"}), kExitNotFound);

    EXPECT_EQ(OutLines(), (std::vector<std::string>{"index 3: no KV-4810 board", "0 updated, 0 failed, 1 not found."}));
    EXPECT_EQ(rack_.Eeprom(3), before);
}

// Where the library says nothing of places (the maker's QORVEL.dll), a board that came back
// cannot be told from another: an updated board that leaves the list counts as done, unconfirmed,
// and what comes back at its index is just another board.
TEST_F(WatchOnRack, WithoutPlacesAnUpdatedBoardLeavingIsReportedButNeverConfirmed)
{
    program_.Backend = std::make_shared<Backend>();
    rack_.Plug(0, rack::presets::OldStyle());

    EXPECT_EQ(Watch({[&] { rack_.Unplug(0); }, [&] { rack_.Replug(0); }}), kExitSuccess);

    EXPECT_EQ(OutLines(), (std::vector<std::string>{
                              kStart[0],
                              "Unplug each updated board and plug it back in.",
                              "index 0 (location unknown): found old, product 5107, vendor unknown",
                              "index 0 (location unknown): updated",
                              "index 0 (location unknown): left the list after replug (new identity not visible here)",
                              "index 0 (location unknown): found updated, product d107, vendor unknown",
                              "1 updated, 0 confirmed, 0 failed, 1 left the list unconfirmed.",
                          }));
    out_.str("");
    rack_.RemoveAll();
    rack_.Plug(0, rack::presets::OldStyle());
    EXPECT_EQ(Watch({[&] { rack_.Unplug(0); }}, {"--count", "1"}), kExitSuccess) << "counted as done";
    EXPECT_EQ(script_->Pauses.size(), 1u);
}

// Not even on a terminal does a progress line come between the objects.
TEST_F(WatchOnRack, JsonPrintsOneObjectPerEventAndKeepsThePeoplesWordsOnStandardError)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    FailCall(1, 3, kStatusIoError);
    FailCall(1, 4, kStatusIoError);
    progressLine_ = true;

    ASSERT_EQ(Watch({[&] { rack_.Replug(0); }}, {"--json"}), kExitSomeFailed);

    std::vector<QJsonObject> events;
    for (const std::string& line : OutLines()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        events.push_back(document.object());
    }
    const std::vector<std::pair<QString, int>> expected = {{"appeared", 0}, {"appeared", 1}, {"updated", 0},
                                                           {"failed", 1},   {"left", 0},     {"confirmed", 0}};
    ASSERT_EQ(events.size(), expected.size()) << out_.str();
    for (std::size_t n = 0; n < events.size(); ++n) {
        EXPECT_EQ(events[n].value("event").toString(), expected[n].first) << n;
        EXPECT_EQ(events[n].value("index").toInt(-1), expected[n].second) << n;
        EXPECT_EQ(events[n].value("location").toString(), QString("bus 0 port %1").arg(expected[n].second + 1)) << n;
    }
    EXPECT_EQ(events[0].value("class").toString(), "old");
    EXPECT_EQ(events[0].value("vendor_id").toString(), "0547");
    EXPECT_EQ(events[0].value("product_id").toString(), "5107");
    EXPECT_EQ(events[2].value("text").toString(), "updated");
    EXPECT_EQ(events[3].value("stage").toInt(-1), 2) << "the number of a failed load";
    EXPECT_EQ(events[3].value("code").toInt(-1), kStatusIoError);
    EXPECT_TRUE(events[3].value("text").toString().startsWith("Error 1 on Vend_Ax"));
    EXPECT_EQ(events[5].value("class").toString(), "updated");
    EXPECT_EQ(events[5].value("vendor_id").toString(), "2e61");
    EXPECT_EQ(events[5].value("product_id").toString(), "d107");
    EXPECT_EQ(events[5].value("text").toString(), "confirmed, 2e61:d107");
    EXPECT_NE(err_.str().find("1 updated, 1 confirmed, 1 failed."), std::string::npos) << err_.str();
}

// Asked to stop while board 1 is being written, the watch finishes board 1, starts no other
// board and no other scan, and ends with its summary.
TEST_F(WatchOnRack, StopDuringAnUpdateFinishesThatBoardFirst)
{
    for (unsigned device : {0u, 1u, 2u})
        rack_.Plug(device, rack::presets::OldStyle());
    onEepromWrite = [this](std::uint32_t device) {
        if (device == 1)
            script_->Stop = true;
    };

    EXPECT_EQ(Watch({}), kExitSuccess);

    const std::vector<std::string> lines = OutLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"index 0 (bus 0 port 1): updated", "index 1 (bus 0 port 2): updated",
                                        "2 updated, 0 confirmed, 0 failed.",
                                        "Unplug each updated board and plug it back in."}));
    EXPECT_EQ(HeaderOf(1), kNewHeader);
    EXPECT_EQ(VendorWritesTo(2), 0u);
    EXPECT_TRUE(script_->Pauses.empty());
    EXPECT_EQ(LogLines().size(), 4u) << "begun and outcome of boards 0 and 1";
}

// The same through the program's own stop signals: SIGINT arrives during board 0's update.
TEST_F(WatchOnRack, InterruptSignalEndsItAfterTheBoardInProgress)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    onEepromWrite = [](std::uint32_t device) {
        if (device == 0)
            std::raise(SIGINT);
    };

    EXPECT_EQ(Run({"--watch"}), kExitSuccess);

    EXPECT_EQ(HeaderOf(0), kNewHeader);
    EXPECT_EQ(VendorWritesTo(1), 0u);
    EXPECT_EQ(OutLines().end()[-2], "1 updated, 0 confirmed, 0 failed.");
}

// A terminal echoes a typed Ctrl+C where its cursor stands, on the summary's line unless the
// summary starts a line of its own; where the summary goes elsewhere, nothing changes.
struct StopAtTerminalCase {
    std::string Name;
    std::vector<std::string_view> Arguments;
    bool OutTerminal;
    bool ErrTerminal;
    bool SummaryOnErr;
    std::string Summary; // what the stream the summary goes to ends with
};

void PrintTo(const StopAtTerminalCase& c, std::ostream* os)
{
    *os << c.Name;
}

const StopAtTerminalCase kStopsAtTerminals[] = {
    {"WatchOnATerminal",
     {"--watch"},
     true,
     false,
     false,
     "updated\n\n1 updated, 0 confirmed, 0 failed.\nUnplug each updated board and plug it back in.\n"},
    {"WatchIntoAFile",
     {"--watch"},
     false,
     true,
     false,
     "updated\n1 updated, 0 confirmed, 0 failed.\nUnplug each updated board and plug it back in.\n"},
    {"WatchJsonWithStandardErrorOnATerminal",
     {"--watch", "--json"},
     false,
     true,
     true,
     "confirm it.\n\n1 updated, 0 confirmed, 0 failed.\nUnplug each updated board and plug it back in.\n"},
    {"UpdateOnATerminal",
     {"--update", "all"},
     true,
     false,
     false,
     "updated\n\n1 updated, 0 failed, 1 not begun: stopped.\nUnplug each updated board and plug it back in.\n"},
    {"UpdateIntoAFile",
     {"--update", "all"},
     false,
     true,
     false,
     "updated\n1 updated, 0 failed, 1 not begun: stopped.\nUnplug each updated board and plug it back in.\n"},
};

class StopAtTerminal : public WatchOnRack, public testing::WithParamInterface<StopAtTerminalCase> {};

TEST_P(StopAtTerminal, StartsTheSummaryOnALineOfItsOwn)
{
    const StopAtTerminalCase& c = GetParam();
    outTerminal_ = c.OutTerminal;
    errTerminal_ = c.ErrTerminal;
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    onEepromWrite = [](std::uint32_t device) {
        if (device == 0)
            std::raise(SIGINT);
    };

    Run(c.Arguments);

    const std::string text = (c.SummaryOnErr ? err_ : out_).str();
    EXPECT_TRUE(text.ends_with(c.Summary)) << text;
}

INSTANTIATE_TEST_SUITE_P(Stops, StopAtTerminal, testing::ValuesIn(kStopsAtTerminals),
                         [](const auto& info) { return info.param.Name; });

// SIGHUP is a closed terminal or SSH session; SIGPIPE, ignored meanwhile, a reader that went away.
// Where the library tells of boards arriving and leaving, the watch scans on its events and once
// a second to catch what they missed; where it has none (the maker's QORVEL.dll) or cannot start
// them (a libusb without hot-plug support), every kQuickScanPeriod.
TEST_F(WatchOnRack, PollsQuicklyOnlyWhereTheLibraryHasNoEvents)
{
    const std::pair<std::shared_ptr<Backend>, std::chrono::milliseconds> cases[] = {
        {std::make_shared<Backend>(), kQuickScanPeriod},
        {std::make_shared<RackWithoutEvents>(), kQuickScanPeriod},
        {std::make_shared<qorvel_sim::SimBackend>(), kScanPeriod},
    };
    for (const auto& [backend, period] : cases) {
        program_.Backend = backend;
        Watch({});
        EXPECT_EQ(script_->Pauses, std::vector<std::chrono::milliseconds>{period});
    }
}

// In real time: a board plugged while the watch waits for its next scan is scanned and updated at
// once, before the watch waits again.
TEST_F(WatchOnRack, ABoardPluggedBetweenTwoScansIsUpdatedWithoutWaitingForTheNextScan)
{
    bool updatedBeforeTheNextWait = false;
    program_.Backend = std::make_shared<WithScriptedEvents<qorvel_sim::SimBackend>>([&](unsigned wait, bool) {
        if (wait == 1)
            rack_.Plug(0, rack::presets::OldStyle());
        else
            updatedBeforeTheNextWait = out_.str().find("index 0 (bus 0 port 1): updated\n") != std::string::npos;
        if (wait == 2)
            std::raise(SIGINT);
        return true;
    });

    EXPECT_EQ(Run({"--watch"}), kExitSuccess);

    EXPECT_TRUE(updatedBeforeTheNextWait) << out_.str();
    EXPECT_EQ(HeaderOf(0), kNewHeader);
}

// The event of a board plugged while the watch waits is lost: the scan a second later finds it.
TEST_F(WatchOnRack, ABoardWhoseEventWasLostIsFoundByTheNextScan)
{
    constexpr unsigned kGiveUp = 200; // waits of at most 50 ms, 10 s in all
    unsigned foundAtWait = 0;
    program_.Backend = std::make_shared<WithScriptedEvents<qorvel_sim::SimBackend>>([&](unsigned wait, bool) {
        if (wait == 1) {
            rack_.Plug(0, rack::presets::OldStyle());
            return false;
        }
        if (out_.str().find("index 0 (bus 0 port 1): updated\n") != std::string::npos || wait == kGiveUp) {
            foundAtWait = wait;
            std::raise(SIGINT);
        }
        return true;
    });

    EXPECT_EQ(Run({"--watch"}), kExitSuccess);

    EXPECT_EQ(HeaderOf(0), kNewHeader);
    EXPECT_GT(foundAtWait, 2u) << "the lost event ended the wait";
    EXPECT_LT(foundAtWait, kGiveUp);
}

TEST(StopSignalsTest, TurnInterruptTerminateAndHangupIntoARequestAndPutTheOldHandlersBack)
{
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        StopSignals stopSignals;
        EXPECT_FALSE(stopSignals.Requested());
        std::raise(signal);
        EXPECT_TRUE(stopSignals.Requested()) << signal;
        std::raise(SIGPIPE);
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}

// The reader goes away just before board 0's `updated` line: board 0 is done, board 1 is not
// started, and the summary reaches standard error; the status is the watch's own.
TEST_F(WatchOnRack, OutputThatCannotBeWrittenEndsItAfterTheBoardInProgress)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    ReaderGoesAway head(2);
    std::ostream closedPipe(&head);
    ScriptedPacing never;
    CommandLineContext context{program_, closedPipe, err_, false, &never};
    const std::vector<std::string_view> arguments{"--watch", "--json"};

    EXPECT_EQ(RunArguments(arguments, context), kExitSuccess);

    EXPECT_EQ(HeaderOf(0), kNewHeader);
    EXPECT_EQ(VendorWritesTo(1), 0u);
    EXPECT_TRUE(never.Pauses.empty());
    EXPECT_NE(err_.str().find("1 updated, 0 confirmed, 0 failed."), std::string::npos) << err_.str();
    EXPECT_EQ(LogLines().size(), 2u) << "begun and outcome of board 0";
}

// --count 1 ends the watch at the first failure, before the boards after it; --count 2 ends it at
// the scan that confirms the second board, without another pause.
TEST_F(WatchOnRack, CountEndsItOnceThatManyBoardsWereConfirmedOrFailed)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    FailCall(1, 3, kStatusIoError);
    FailCall(1, 4, kStatusIoError);
    rack_.Plug(2, rack::presets::OldStyle());

    EXPECT_EQ(Watch({}, {"--count", "1"}), kExitSomeFailed);
    EXPECT_EQ(OutLines().end()[-2], "1 updated, 0 confirmed, 1 failed.");
    EXPECT_EQ(VendorWritesTo(2), 0u);
    EXPECT_TRUE(script_->Pauses.empty());

    rack_.RemoveAll();
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    out_.str("");
    EXPECT_EQ(Watch({[&] { rack_.Replug(0); }, [&] { rack_.Replug(1); }, [] {}}, {"--count", "2"}), kExitSuccess);
    EXPECT_EQ(OutLines().end()[-1], "2 updated, 2 confirmed, 0 failed.");
    EXPECT_EQ(script_->Pauses.size(), 2u);
}

} // namespace
