// SPDX-License-Identifier: MIT
// --list on simulated boards: one line per board with its place, class, reported ID and, for a
// corrupted board, why; the same as JSON; and the exit status.
#include "CliOnRack.h"
#include "CommandLine.h"
#include "DeviceStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace {

using rack::CallFault;

struct ListCase {
    std::string Name;
    std::function<void(rack::BoardRack&, const sim::FirmwareImage&)> Plug;
    std::vector<std::string> Lines;
    int Status;
    std::string Err; // what standard error says beside the listing, when it ends in success
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The controller-byte read (the second call a scan makes to a board) refused for lack of
// permission, as the libusb library reports a board it may not open.
void DenyProbe(rack::BoardRack& rack, unsigned device)
{
    rack.InjectFault(device, 2, CallFault{CallFault::FaultKind::FailWithStatus, kStatusAccessDenied});
}

const ListCase kListings[] = {
    {"OldStyle",
     [](auto& b, auto&) { b.Plug(0, rack::presets::OldStyle()); },
     {"index 0 (bus 0 port 1): old, 0547:5107"},
     kExitSuccess},
    {"NewStyleNotReplugged",
     [](auto& b, auto& h) { b.Plug(2, rack::presets::NewStyleNotReplugged(h)); },
     {"index 2 (bus 0 port 3): new, 0547:5107"},
     kExitSuccess},
    {"ErasedHeader",
     [](auto& b, auto& h) { b.Plug(5, rack::presets::CorruptErasedHeader(h)); },
     {"index 5 (bus 0 port 6): corrupted, 0547:5107: unknown product ID in EEPROM (ffff)"},
     kExitSuccess},
    {"BareController",
     [](auto& b, auto& h) { b.Plug(31, rack::presets::CorruptZeroFirstByte(h)); },
     {"index 31 (bus 0 port 32): corrupted, 04b4:8613: unknown product ID in EEPROM (0000)"},
     kExitSuccess,
     "index 31 (bus 0 port 32) came up as the bare FX2 controller: it is written only when its EEPROM holds a "
     "KV-4810 identity; to write it as a KV-4810 whatever it holds: kv4810-idupdate --update --at \"bus 0 port 32\" "
     "--force\n"},
    {"SilentEeprom",
     [](auto& b, auto& h) { b.Plug(7, rack::presets::CorruptSilentEeprom(h)); },
     {"index 7 (bus 0 port 8): corrupted, 0547:5107: probe failed with status 9"},
     kExitSuccess},
    {"NoPermission",
     [](auto& b, auto&) {
         b.Plug(1, rack::presets::OldStyle());
         DenyProbe(b, 1);
     },
     {"index 1 (bus 0 port 2): corrupted, 0547:5107: no permission"},
     kExitNoBoard},
    {"NoBoard", [](auto&, auto&) {}, {}, kExitNoBoard},
    // Met by the scan in the middle of its departure: the library still lists it, its probe
    // finds it gone.
    {"BoardLeaving",
     [](auto& b, auto&) {
         b.Plug(2, rack::presets::OldStyle());
         b.InjectFault(2, 2, CallFault{CallFault::FaultKind::FailWithStatus, kStatusNoDevice});
     },
     {},
     kExitNoBoard},
    {"OnlyBoardsNotOurs", [](auto& b, auto&) { b.Plug(1, rack::presets::ForeignDevice()); }, {}, kExitNoBoard},
    {"UpdatedAndReplugged",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::AlreadyNew());
         b.Plug(1, rack::presets::ForeignDevice());
     },
     {"index 0 (bus 0 port 1): updated, 2e61:d107"},
     kExitSuccess},
    {"SeveralByIndex",
     [](auto& b, auto& h) {
         b.Plug(4, rack::presets::OldStyle());
         b.Plug(3, rack::presets::AlreadyNew());
         b.Plug(0, rack::presets::NewStyleNotReplugged(h));
     },
     {"index 0 (bus 0 port 1): new, 0547:5107", "index 3 (bus 0 port 4): updated, 2e61:d107",
      "index 4 (bus 0 port 5): old, 0547:5107"},
     kExitSuccess},
};

class ListsBoards : public CliOnRack, public testing::WithParamInterface<ListCase> {};

TEST_P(ListsBoards, OneLinePerBoardAndTheExitStatus)
{
    const ListCase& c = GetParam();
    c.Plug(rack_, helper_);

    EXPECT_EQ(Run({"--list"}), c.Status);
    EXPECT_EQ(OutLines(), c.Lines);
    if (c.Status == kExitNoBoard)
        EXPECT_FALSE(err_.str().empty()) << "a listing that ends in status 3 says why";
    else
        EXPECT_EQ(err_.str(), c.Err);
}

INSTANTIATE_TEST_SUITE_P(Boards, ListsBoards, testing::ValuesIn(kListings),
                         [](const auto& info) { return info.param.Name; });

using ListOnRack = CliOnRack;

// A script reading the JSON gets an empty array, and the status says no board was found.
TEST_F(ListOnRack, JsonWithNoBoardIsAnEmptyListAndStatus3)
{
    EXPECT_EQ(Run({"--list", "--json"}), kExitNoBoard);
    EXPECT_EQ(out_.str(), "{\"boards\":[]}\n");
    EXPECT_EQ(err_.str(), "No KV-4810 board found.\n");
}

TEST_F(ListOnRack, JsonCarriesTheSameFacts)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(5, rack::presets::CorruptErasedHeader(helper_));
    rack_.Plug(7, rack::presets::CorruptSilentEeprom(helper_));

    ASSERT_EQ(Run({"--list", "--json"}), kExitSuccess);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out_.str()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << out_.str();
    const QJsonArray boards = document.object().value("boards").toArray();
    ASSERT_EQ(boards.size(), 3);

    const QJsonObject old = boards[0].toObject();
    EXPECT_EQ(old.value("index").toInt(-1), 0);
    EXPECT_EQ(old.value("class").toString(), "old");
    EXPECT_EQ(old.value("location").toString(), "bus 0 port 1");
    EXPECT_EQ(old.value("vendor_id").toString(), "0547");
    EXPECT_EQ(old.value("product_id").toString(), "5107");
    EXPECT_FALSE(old.contains("reason"));
    EXPECT_FALSE(old.contains("status"));

    const QJsonObject erased = boards[1].toObject();
    EXPECT_EQ(erased.value("index").toInt(-1), 5);
    EXPECT_EQ(erased.value("class").toString(), "corrupted");
    EXPECT_EQ(erased.value("reason").toString(), "unknown product ID in EEPROM (ffff)");
    EXPECT_FALSE(erased.contains("status"));

    const QJsonObject silent = boards[2].toObject();
    EXPECT_EQ(silent.value("index").toInt(-1), 7);
    EXPECT_EQ(silent.value("reason").toString(), "probe failed with status 9");
    EXPECT_EQ(silent.value("status").toInt(-1), 9);
}

// The simulated library reports a board updated and then replugged as the libusb library does:
// present at the same place, with the new vendor and product ID, and sent nothing by the listing.
TEST_F(ListOnRack, BoardUpdatedAndRepluggedIsListedAsUpdatedWhereItWas)
{
    rack_.Plug(4, rack::presets::OldStyle());
    ASSERT_EQ(Run({"--update", "4"}), kExitSuccess) << out_.str();
    rack_.Replug(4);
    out_.str("");
    rack_.ClearLog();

    ASSERT_EQ(Run({"--list", "--json"}), kExitSuccess);

    const QJsonArray boards =
        QJsonDocument::fromJson(QByteArray::fromStdString(out_.str())).object().value("boards").toArray();
    ASSERT_EQ(boards.size(), 1) << out_.str();
    const QJsonObject updated = boards[0].toObject();
    EXPECT_EQ(updated.value("index").toInt(-1), 4);
    EXPECT_EQ(updated.value("class").toString(), "updated");
    EXPECT_EQ(updated.value("location").toString(), "bus 0 port 5");
    EXPECT_EQ(updated.value("vendor_id").toString(), "2e61");
    EXPECT_EQ(updated.value("product_id").toString(), "d107");
    EXPECT_FALSE(updated.contains("reason"));
    const auto vendorRequests = std::count_if(rack_.Log().begin(), rack_.Log().end(), [](const rack::CallRecord& r) {
        return r.Call == rack::LibraryCall::VendorRead || r.Call == rack::LibraryCall::VendorWrite;
    });
    EXPECT_EQ(vendorRequests, 0);
}

TEST_F(ListOnRack, JsonOfNoBoardIsAnEmptyListWithStatus3)
{
    EXPECT_EQ(Run({"--list", "--json"}), kExitNoBoard);
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out_.str()));
    ASSERT_TRUE(document.isObject()) << out_.str();
    ASSERT_TRUE(document.object().value("boards").isArray());
    EXPECT_TRUE(document.object().value("boards").toArray().isEmpty());
    EXPECT_NE(err_.str().find("No KV-4810 board found."), std::string::npos);
}

TEST_F(ListOnRack, OnlyReadsFromTheBoards)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::CorruptErasedHeader(helper_));
    Run({"--list"});
    EXPECT_EQ(VendorWritesTo(0) + VendorWritesTo(1), 0u);
}

struct OtherCase {
    std::string Name;
    std::vector<std::string_view> Arguments;
    int Status;
    std::string Out;
    std::string ErrStart;
};

void PrintTo(const OtherCase& c, std::ostream* os)
{
    *os << c.Name;
}

const OtherCase kOthers[] = {
    {"Version", {"--version"}, kExitSuccess, "kv4810-idupdate " KV4810_VERSION "\n", ""},
    {"UsageError",
     {"--update"},
     kExitUsage,
     "",
     "kv4810-idupdate: --update needs device indices, \"all\" or --at LOCATION\nTry 'kv4810-idupdate --help'.\n"},
    {"Window", {}, -1, "", ""},
};

class AnswersWithoutBoards : public CliOnRack, public testing::WithParamInterface<OtherCase> {};

TEST_P(AnswersWithoutBoards, AndTouchesNone)
{
    const OtherCase& c = GetParam();
    rack_.Plug(0, rack::presets::OldStyle());

    EXPECT_EQ(Run(c.Arguments), c.Status);
    EXPECT_EQ(out_.str(), c.Out);
    EXPECT_EQ(err_.str(), c.ErrStart);
    EXPECT_TRUE(rack_.Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, AnswersWithoutBoards, testing::ValuesIn(kOthers),
                         [](const auto& info) { return info.param.Name; });

// The program's own notice (the Windows programs' over a simulated QORVEL.dll) comes before
// anything else a command that reaches boards says, and only then.
struct NoticeCase {
    const char* Name;
    std::vector<std::string_view> Arguments;
    bool Told;
};

void PrintTo(const NoticeCase& c, std::ostream* os)
{
    *os << c.Name;
}

const NoticeCase kNoticeCases[] = {
    {"List", {"--list"}, true},        {"Update", {"--update", "all"}, true}, {"Help", {"--help"}, false},
    {"Version", {"--version"}, false}, {"UsageError", {"--update"}, false},   {"Window", {}, false},
};

class ProgramNotice : public CliOnRack, public testing::WithParamInterface<NoticeCase> {};

TEST_P(ProgramNotice, OpensWhatACommandThatReachesBoardsSays)
{
    const NoticeCase& c = GetParam();
    program_.Notice = "simulated boards: no real board is touched";
    rack_.Plug(0, rack::presets::OldStyle());

    Run(c.Arguments);

    EXPECT_EQ(err_.str().starts_with(program_.Notice + '\n'), c.Told) << err_.str();
    EXPECT_EQ(err_.str().find(program_.Notice, 1), std::string::npos) << "told once";
}

INSTANTIATE_TEST_SUITE_P(Commands, ProgramNotice, testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The maker's QORVEL.dll reports neither place nor vendor: the vendor is said to be unknown, not
// 0000, and is null in JSON. A bare controller that the scan takes for an old board says on its
// line that it is checked before it is written.
TEST_F(ListOnRack, WhatTheLibraryDoesNotSayIsUnknown)
{
    program_.Backend = std::make_shared<Backend>();
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(1, rack::presets::BareForeignHeader(0x0925, 0x3881));

    EXPECT_EQ(Run({"--list"}), kExitSuccess);
    EXPECT_EQ(OutLines(), (std::vector<std::string>{
                              "index 0 (location unknown): old, product 5107, vendor unknown",
                              "index 1 (location unknown): old, product 8613, vendor unknown; the bare FX2 controller: "
                              "its EEPROM is checked before writing",
                          }));

    out_.str("");
    EXPECT_EQ(Run({"--list", "--json"}), kExitSuccess);
    const QJsonObject old =
        QJsonDocument::fromJson(QByteArray::fromStdString(out_.str())).object().value("boards").toArray()[0].toObject();
    EXPECT_TRUE(old.value("vendor_id").isNull()) << out_.str();
    EXPECT_EQ(old.value("product_id").toString(), "5107");
}

TEST_F(ListOnRack, HelpGoesToStandardOutput)
{
    EXPECT_EQ(Run({"--help"}), kExitSuccess);
    EXPECT_EQ(out_.str(), UsageText("kv4810-idupdate", true));
    EXPECT_EQ(err_.str(), "");
}

// The maker's QORVEL.dll says nothing of where boards are: --help offers no --at there.
TEST_F(ListOnRack, HelpOffersAtOnlyWhereTheLibraryKnowsPlaces)
{
    program_.Backend = std::make_shared<Backend>();
    EXPECT_EQ(Run({"--help"}), kExitSuccess);
    EXPECT_EQ(out_.str(), UsageText("kv4810-idupdate", false));
}

} // namespace
