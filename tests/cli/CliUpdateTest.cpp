// SPDX-License-Identifier: MIT
// --update on simulated boards running our firmware: the window's road for each board asked
// for, one line per board, the summary, the exit status, and the progress line on a terminal.
#include "BoardIds.h"
#include "CliOnRack.h"
#include "CommandLine.h"
#include "DeviceStatus.h"
#include "IDProgram.h"
#include "ReaderGoesAway.h"
#include "RunCommandLine.h"
#include "VendAxes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

using rack::CallFault;

const std::vector<std::uint8_t> kNewHeader(IDHeader.begin(), IDHeader.end());
constexpr char kGuidance[] = "; run the command again to retry, or see Support in the README for help.";
// An old-style board without the EEPROM bit costs a scan two calls (the query and the controller
// byte); an update attempt starts with the load's hold write.
constexpr unsigned kFirstUpdateCall = 3;
// The calls of one attempt of the road: the load (hold, chunks, release), the product ID and the
// header read before the write, the header write and the read-back.
constexpr unsigned kAttemptCalls = kRAMImageChunkCount + 6;
constexpr unsigned kHeaderWriteCall = kRAMImageChunkCount + 4;
constexpr unsigned kReadBackCall = kRAMImageChunkCount + 5;

struct UpdateCase {
    std::string Name;
    std::function<void(rack::BoardRack&, const sim::FirmwareImage&)> Plug;
    std::vector<std::string_view> Arguments;
    std::vector<std::string> Lines;
    int Status;
    std::vector<unsigned> Rewritten; // boards whose EEPROM holds the new header afterwards
    std::vector<unsigned> Untouched; // boards that got no write at all
};

void PrintTo(const UpdateCase& c, std::ostream* os)
{
    *os << c.Name;
}

void FailCall(rack::BoardRack& rack, unsigned device, unsigned call, std::uint32_t status)
{
    rack.InjectFault(device, call, CallFault{CallFault::FaultKind::FailWithStatus, status});
}

const UpdateCase kUpdates[] = {
    {"OneOldBoard",
     [](auto& b, auto&) { b.Plug(0, rack::presets::OldStyle()); },
     {"--update", "0"},
     {"index 0 (bus 0 port 1): updated", "1 updated, 0 failed.", "Unplug each updated board and plug it back in."},
     kExitSuccess,
     {0},
     {}},
    {"AllTakesOldAndCorruptedAndLeavesNew",
     [](auto& b, auto& h) {
         b.Plug(0, rack::presets::OldStyle());
         b.Plug(2, rack::presets::NewStyleNotReplugged(h));
         b.Plug(5, rack::presets::CorruptUnreadEeprom());
     },
     {"--update", "all"},
     {"index 0 (bus 0 port 1): updated", "index 5 (bus 0 port 6): updated",
      "2 updated, 0 failed, 1 new-style left as they are (--force rewrites them).",
      "Unplug each updated board and plug it back in."},
     kExitSuccess,
     {0, 5},
     {2}},
    // Whatever they report, boards whose EEPROM holds no KV-4810 header are written only when
    // named by their place with --force.
    {"AllSkipsBoardsWhoseEepromHoldsNoKv4810Header",
     [](auto& b, auto& h) {
         b.Plug(0, rack::presets::OldStyle());
         b.Plug(3, rack::presets::CorruptErasedHeader(h));
         b.Plug(4, rack::presets::OtherFirmwareBoot(0x1209));
     },
     {"--update", "all"},
     {"index 0 (bus 0 port 1): updated",
      "index 3 (bus 0 port 4): not written: not a KV-4810, its EEPROM holds no boot header (blank); if it is one, "
      "kv4810-idupdate --update --at \"bus 0 port 4\" --force writes it",
      "index 4 (bus 0 port 5): not written: not a KV-4810, its EEPROM holds a boot header for 1209:5107 from which "
      "the board loads its own firmware (first byte c2); if it is one, kv4810-idupdate --update --at \"bus 0 port "
      "5\" --force writes it",
      "1 updated, 0 failed, 2 skipped as not KV-4810 boards.", "Unplug each updated board and plug it back in."},
     kExitSuccess,
     {0},
     {}},
    {"ForceByPlaceWritesABoardWhoseEepromHoldsNoKv4810Header",
     [](auto& b, auto& h) {
         b.Plug(3, rack::presets::CorruptErasedHeader(h));
         b.Plug(4, rack::presets::CorruptErasedHeader(h));
     },
     {"--update", "--at", "bus 0 port 4", "--force"},
     {"index 3 (bus 0 port 4): updated", "1 updated, 0 failed.", "Unplug each updated board and plug it back in."},
     kExitSuccess,
     {3},
     {}},
    {"ForceByIndexConfirmsNothingWherePlacesAreKnown",
     [](auto& b, auto& h) { b.Plug(3, rack::presets::CorruptErasedHeader(h)); },
     {"--update", "3", "--force"},
     {"index 3 (bus 0 port 4): not written: not a KV-4810, its EEPROM holds no boot header (blank); if it is one, "
      "kv4810-idupdate --update --at \"bus 0 port 4\" --force writes it",
      "0 updated, 0 failed, 1 skipped as not KV-4810 boards."},
     kExitRefused,
     {},
     {}},
    {"AllForcedRewritesNewToo",
     [](auto& b, auto& h) {
         b.Plug(0, rack::presets::OldStyle());
         b.Plug(2, rack::presets::NewStyleNotReplugged(h));
     },
     {"--update", "all", "--force"},
     {"index 0 (bus 0 port 1): updated", "index 2 (bus 0 port 3): updated", "2 updated, 0 failed.",
      "Unplug each updated board and plug it back in."},
     kExitSuccess,
     {0, 2},
     {}},
    {"NothingNeedsIt",
     [](auto& b, auto& h) { b.Plug(2, rack::presets::NewStyleNotReplugged(h)); },
     {"--update", "all"},
     {"0 updated, 0 failed, 1 new-style left as they are (--force rewrites them)."},
     kExitSuccess,
     {},
     {2}},
    {"NamedNewBoardNeedsForce",
     [](auto& b, auto& h) { b.Plug(2, rack::presets::NewStyleNotReplugged(h)); },
     {"--update", "2"},
     {"index 2 (bus 0 port 3): already holds the new ID; --force rewrites it",
      "0 updated, 0 failed, 1 new-style left as they are (--force rewrites them)."},
     kExitRefused,
     {},
     {2}},
    {"NamedBareControllerThatIsNoKv4810",
     [](auto& b, auto&) { b.Plug(4, rack::presets::BareBlankEeprom()); },
     {"--update", "4"},
     {"index 4 (bus 0 port 5): not written: not a KV-4810, its EEPROM holds no boot header (blank); if it is one, "
      "kv4810-idupdate --update --at \"bus 0 port 5\" --force writes it",
      "0 updated, 0 failed, 1 skipped as not KV-4810 boards."},
     kExitRefused,
     {},
     {}},
    {"AllSkipsTheBareControllerThatIsNoKv4810",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         b.Plug(4, rack::presets::BareBlankEeprom());
     },
     {"--update", "all"},
     {"index 0 (bus 0 port 1): updated",
      "index 4 (bus 0 port 5): not written: not a KV-4810, its EEPROM holds no boot header (blank); if it is one, "
      "kv4810-idupdate --update --at \"bus 0 port 5\" --force writes it",
      "1 updated, 0 failed, 1 skipped as not KV-4810 boards.", "Unplug each updated board and plug it back in."},
     kExitSuccess,
     {0},
     {}},
    {"FailureOutranksARefusalAndAnEmptyIndex",
     [](auto& b, auto& h) {
         b.Plug(1, rack::presets::OldStyle());
         FailCall(b, 1, kFirstUpdateCall + kHeaderWriteCall, kStatusPipe);
         FailCall(b, 1, kFirstUpdateCall + (kAttemptCalls - 1) + kHeaderWriteCall, kStatusPipe);
         b.Plug(2, rack::presets::NewStyleNotReplugged(h));
     },
     {"--update", "2", "1", "9"},
     {"index 2 (bus 0 port 3): already holds the new ID; --force rewrites it",
      std::string("index 1 (bus 0 port 2): Error 9 on write") + kGuidance, "index 9: no KV-4810 board",
      "0 updated, 1 failed, 1 new-style left as they are (--force rewrites them), 1 not found."},
     kExitSomeFailed,
     {},
     {2}},
    {"RefusalOutranksAnEmptyIndex",
     [](auto& b, auto& h) { b.Plug(2, rack::presets::NewStyleNotReplugged(h)); },
     {"--update", "3", "2"},
     {"index 3: no KV-4810 board", "index 2 (bus 0 port 3): already holds the new ID; --force rewrites it",
      "0 updated, 0 failed, 1 new-style left as they are (--force rewrites them), 1 not found."},
     kExitRefused,
     {},
     {2}},
    {"UpdatedBoardsNeedNothing",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         b.Plug(3, rack::presets::AlreadyNew());
     },
     {"--update", "3", "0"},
     {"index 3 (bus 0 port 4): already came up with the new ID; nothing to write", "index 0 (bus 0 port 1): updated",
      "1 updated, 0 failed.", "Unplug each updated board and plug it back in."},
     kExitSuccess,
     {0},
     {3}},
    {"AllPassesUpdatedBoardsBy",
     [](auto& b, auto&) { b.Plug(3, rack::presets::AlreadyNew()); },
     {"--update", "all"},
     {"0 updated, 0 failed."},
     kExitSuccess,
     {},
     {3}},
    {"IndexWithoutBoard",
     [](auto& b, auto&) { b.Plug(0, rack::presets::OldStyle()); },
     {"--update", "7", "0"},
     {"index 7: no KV-4810 board", "index 0 (bus 0 port 1): updated", "1 updated, 0 failed, 1 not found.",
      "Unplug each updated board and plug it back in."},
     kExitNotFound,
     {0},
     {}},
    {"FirstAttemptFailsSecondSucceeds",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         FailCall(b, 0, kFirstUpdateCall, kStatusIoError);
     },
     {"--update", "0"},
     {"index 0 (bus 0 port 1): updated", "1 updated, 0 failed.", "Unplug each updated board and plug it back in."},
     kExitSuccess,
     {0},
     {}},
    {"BothAttemptsFailOnTheHeaderWrite",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         b.Plug(1, rack::presets::OldStyle());
         FailCall(b, 0, kFirstUpdateCall + kHeaderWriteCall, kStatusPipe);
         // The first attempt, stopped at its header write, made no read-back.
         FailCall(b, 0, kFirstUpdateCall + (kAttemptCalls - 1) + kHeaderWriteCall, kStatusPipe);
     },
     {"--update", "all"},
     {std::string("index 0 (bus 0 port 1): Error 9 on write") + kGuidance, "index 1 (bus 0 port 2): updated",
      "1 updated, 1 failed.", "Unplug each updated board and plug it back in."},
     kExitSomeFailed,
     {1},
     {}},
    {"NoPermission",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         FailCall(b, 0, 2, kStatusAccessDenied);
         b.Plug(1, rack::presets::OldStyle());
     },
     {"--update", "all"},
     {"index 0 (bus 0 port 1): no permission to open the board", "index 1 (bus 0 port 2): updated",
      "1 updated, 1 failed.", "Unplug each updated board and plug it back in."},
     kExitNoBoard,
     {1},
     {0}},
    {"NoBoardAtAll", [](auto&, auto&) {}, {"--update", "all"}, {}, kExitNoBoard, {}, {}},
    {"NamedIndexOnEmptyRack", [](auto&, auto&) {}, {"--update", "3"}, {}, kExitNoBoard, {}, {}},
};

class UpdatesBoards : public CliOnRack, public testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdatesBoards, OneLineEachThenTheSummaryAndTheStatus)
{
    const UpdateCase& c = GetParam();
    c.Plug(rack_, helper_);

    EXPECT_EQ(Run(c.Arguments), c.Status);
    EXPECT_EQ(OutLines(), c.Lines);
    EXPECT_EQ(out_.str().find('\r'), std::string::npos) << "no progress line when the output is no terminal";
    for (const unsigned device : c.Rewritten)
        EXPECT_EQ(HeaderOf(device), kNewHeader) << "board " << device;
    for (const unsigned device : c.Untouched)
        EXPECT_EQ(VendorWritesTo(device), 0u) << "board " << device;
}

INSTANTIATE_TEST_SUITE_P(Outcomes, UpdatesBoards, testing::ValuesIn(kUpdates),
                         [](const auto& info) { return info.param.Name; });

using UpdateOnRack = CliOnRack;

// After the second failure the header's first byte is wiped (the window's road), and the board
// that failed never shares a moment with the next one: each board's writes end before the next
// board's begin.
TEST_F(UpdateOnRack, SecondFailureIsFollowedByTheWipeAndBoardsGoOneAfterAnother)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    FailCall(rack_, 0, kFirstUpdateCall + kReadBackCall, kStatusPipe);
    FailCall(rack_, 0, kFirstUpdateCall + kAttemptCalls + kReadBackCall, kStatusPipe);

    ASSERT_EQ(Run({"--update", "all"}), kExitSomeFailed);

    EXPECT_EQ(OutLines().front(), std::string("index 0 (bus 0 port 1): Error 9 on readback") + kGuidance);
    const auto& calls = rack_.Log();
    const auto wipe = std::find_if(calls.begin(), calls.end(), [](const rack::CallRecord& r) {
        return r.Call == rack::LibraryCall::VendorWrite && r.Device == 0 && r.Request == HELPER_REQ_EEPROM &&
               r.Value == BOOT_HEADER_ADDR + BOOT_MARKER_OFFSET && r.Length == 1;
    });
    ASSERT_NE(wipe, calls.end()) << "no wipe after the second failure";
    EXPECT_EQ(rack_.Eeprom(0)[BOOT_MARKER_OFFSET], BOOT_MARKER_BLANK);
    const auto lastToFirst = std::find_if(calls.rbegin(), calls.rend(), [](const rack::CallRecord& r) {
        return r.Call != rack::LibraryCall::GetDevices && r.Device == 0;
    });
    const auto firstToSecond = std::find_if(calls.begin(), calls.end(), [](const rack::CallRecord& r) {
        return r.Call == rack::LibraryCall::VendorWrite && r.Device == 1;
    });
    ASSERT_NE(firstToSecond, calls.end());
    const auto lastCallToFirst = std::prev(lastToFirst.base());
    EXPECT_LT(lastCallToFirst - calls.begin(), firstToSecond - calls.begin());
}

// `--update all | head -1`: once the reader went away, the board in progress is finished and no
// further one begun; the summary goes to standard error and the status says not all were done.
TEST_F(UpdateOnRack, OutputThatCannotBeWrittenEndsItAfterTheBoardInProgress)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    const auto untouched = rack_.Eeprom(1);
    ReaderGoesAway head(0);
    std::ostream closedPipe(&head);
    CommandLineContext context{program_, closedPipe, err_};
    const std::vector<std::string_view> arguments{"--update", "all"};

    EXPECT_EQ(RunArguments(arguments, context), kExitSomeFailed);

    const auto updated = rack_.Eeprom(0);
    EXPECT_EQ(std::vector<std::uint8_t>(updated.begin(), updated.begin() + 8), kNewHeader);
    EXPECT_EQ(rack_.Eeprom(1), untouched);
    EXPECT_NE(err_.str().find("1 updated, 0 failed, 1 not begun: stopped."), std::string::npos) << err_.str();
}

TEST_F(UpdateOnRack, TerminalShowsEachBoardsProgressInPlace)
{
    progressLine_ = true;
    rack_.Plug(0, rack::presets::OldStyle());
    FailCall(rack_, 0, kFirstUpdateCall, kStatusIoError);
    rack_.Plug(1, rack::presets::OldStyle());
    FailCall(rack_, 1, kFirstUpdateCall + kHeaderWriteCall, kStatusPipe);
    FailCall(rack_, 1, kFirstUpdateCall + (kAttemptCalls - 1) + kHeaderWriteCall, kStatusPipe);

    ASSERT_EQ(Run({"--update", "all"}), kExitSomeFailed);

    const std::string text = out_.str();
    const std::string board0 = "index 0 (bus 0 port 1): ";
    const std::string board1 = "index 1 (bus 0 port 2): ";
    const std::string expected = "\r" + board0 + "updating...\x1b[K" + "\r" + board0 + "failed, retrying...\x1b[K" +
                                 "\r\x1b[K" + board0 + "updated\n" + "\r" + board1 + "updating...\x1b[K" + "\r" +
                                 board1 + "failed, retrying...\x1b[K" + "\r" + board1 + "failed again...\x1b[K" +
                                 "\r\x1b[K" + board1 + "Error 9 on write" + kGuidance + "\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
}

// With --json, one object per board with the members of --watch --json's events; standard output
// carries the objects alone, the summary goes to standard error.
TEST_F(UpdateOnRack, JsonGivesOneObjectPerBoardWithTheStationsMembers)
{
    progressLine_ = true;
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::OldStyle());
    FailCall(rack_, 1, kFirstUpdateCall + kHeaderWriteCall, kStatusPipe);
    FailCall(rack_, 1, kFirstUpdateCall + (kAttemptCalls - 1) + kHeaderWriteCall, kStatusPipe);
    rack_.Plug(2, rack::presets::BareBlankEeprom());

    ASSERT_EQ(Run({"--update", "0", "1", "2", "5", "--json"}), kExitSomeFailed);

    std::vector<QJsonObject> objects;
    for (const std::string& line : OutLines()) {
        QJsonParseError error{};
        objects.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object());
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    }
    ASSERT_EQ(objects.size(), 4u) << out_.str();
    const char* const events[] = {"updated", "failed", "skipped", "missing"};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(objects[n].value("event").toString(), events[n]);
        EXPECT_EQ(objects[n].value("index").toInt(-1), n);
        EXPECT_EQ(objects[n].value("location").toString(), QString("bus 0 port %1").arg(n + 1));
        EXPECT_TRUE(objects[n].contains("text"));
        EXPECT_TRUE(objects[n].contains("header_before"));
        EXPECT_TRUE(objects[n].contains("header_after"));
    }
    EXPECT_EQ(objects[0].value("text").toString(), "updated");
    EXPECT_EQ(objects[0].value("header_before").toString(), "c047050751000000");
    EXPECT_EQ(objects[0].value("header_after").toString(), "c0612e07d1000000");
    EXPECT_EQ(objects[1].value("stage").toInt(-1), 0);
    EXPECT_EQ(objects[1].value("code").toInt(-1), 9);
    EXPECT_EQ(objects[1].value("text").toString().toStdString(), std::string("Error 9 on write") + kGuidance);
    EXPECT_FALSE(objects[0].contains("stage"));
    EXPECT_EQ(objects[3].value("event").toString(), "missing");
    EXPECT_EQ(objects[3].value("index").toInt(-1), 5);
    EXPECT_EQ(err_.str(), "1 updated, 1 failed, 1 skipped as not KV-4810 boards, 1 not found.\n"
                          "Unplug each updated board and plug it back in.\n");
}

} // namespace
