// SPDX-License-Identifier: MIT
// --inspect on simulated boards running our firmware: the helper goes into RAM and nothing else
// is written; each board's header decoded, what an update would do by the road's own guard, the
// summary and the exit status; the same as JSON Lines.
#include "CliOnRack.h"
#include "CommandLine.h"
#include "DeviceStatus.h"
#include "VendAxes.h"
#include "fx2_boot.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace {

using rack::CallFault;

// An old-style board without the EEPROM bit costs a scan two calls; the helper load starts with
// the third, and the header read follows the load (hold, chunks, release) and the product query.
constexpr unsigned kLoadCall = 3;
constexpr unsigned kHeaderReadCall = kLoadCall + kRAMImageChunkCount + 3;
constexpr char kHelperRuns[] = "  it runs the helper until it is unplugged and plugged back in";
constexpr char kOldHeader[] = "  header c0 47 05 07 51 00 00 00: marker c0 (the controller takes its IDs from it), "
                              "vendor 0547, product 5107, device 0000, configuration 00";

struct InspectCase {
    std::string Name;
    std::function<void(rack::BoardRack&, const sim::FirmwareImage&)> Plug;
    std::vector<std::string_view> Arguments;
    std::vector<std::string> Lines;
    int Status;
};

void PrintTo(const InspectCase& c, std::ostream* os)
{
    *os << c.Name;
}

void FailCall(rack::BoardRack& rack, unsigned device, unsigned call, std::uint32_t status)
{
    rack.InjectFault(device, call, CallFault{CallFault::FaultKind::FailWithStatus, status});
}

const InspectCase kInspections[] = {
    {"OldBoardWouldBeWritten",
     [](auto& b, auto&) { b.Plug(0, rack::presets::OldStyle()); },
     {"--inspect", "0"},
     {"index 0 (bus 0 port 1): old, 0547:5107", kOldHeader, "  an update writes the new identity, 2e61:d107",
      kHelperRuns, "1 inspected, 0 failed."},
     kExitSuccess},
    {"NewStyleBoardNeedsOnlyItsReplug",
     [](auto& b, auto& h) { b.Plug(2, rack::presets::NewStyleNotReplugged(h)); },
     {"--inspect", "all"},
     {"index 2 (bus 0 port 3): new, 0547:5107",
      "  header c0 61 2e 07 d1 00 00 00: marker c0 (the controller takes its IDs from it), vendor 2e61, product d107, "
      "device 0000, configuration 00",
      "  nothing to do: it already holds the new ID; replug it (--update --force rewrites it)", kHelperRuns,
      "1 inspected, 0 failed."},
     kExitSuccess},
    {"WipedKv4810IsWritten",
     [](auto& b, auto&) { b.Plug(1, rack::presets::CorruptWipedHeader()); },
     {"--inspect", "--at", "bus 0 port 2"},
     {"index 1 (bus 0 port 2): corrupted, 04b4:8613: probe failed with status 9",
      "  header 00 47 05 07 51 00 00 00: marker 00 (no boot marker: the controller comes up as the bare "
      "04b4:8613), vendor 0547, product 5107, device 0000, configuration 00",
      "  an update writes the new identity, 2e61:d107", kHelperRuns, "1 inspected, 0 failed."},
     kExitSuccess},
    {"ForeignBareControllerWouldBeRefused",
     [](auto& b, auto&) { b.Plug(2, rack::presets::BareForeignHeader(0x0925, 0x3881)); },
     {"--inspect", "2"},
     {"index 2 (bus 0 port 3): old, 04b4:8613; the bare FX2 controller: its EEPROM is checked before writing",
      "  header 00 25 09 81 38 00 00 00: marker 00 (no boot marker: the controller comes up as the bare "
      "04b4:8613), vendor 0925, product 3881, device 0000, configuration 00",
      "  an update does not write it: not a KV-4810, its EEPROM holds a boot header for 0925:3881 (first byte 00); "
      "if it is one, kv4810-idupdate --update --at \"bus 0 port 3\" --force writes it",
      kHelperRuns, "1 inspected, 0 failed."},
     kExitSuccess},
    {"UpdatedBoardIsSentNothing",
     [](auto& b, auto&) { b.Plug(3, rack::presets::AlreadyNew()); },
     {"--inspect", "3"},
     {"index 3 (bus 0 port 4): updated, 2e61:d107",
      "  nothing to do: it came up with the new ID (nothing was sent to it)", "1 inspected, 0 failed."},
     kExitSuccess},
    {"FailedLoad",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         FailCall(b, 0, kLoadCall, kStatusPipe);
     },
     {"--inspect", "0"},
     {"index 0 (bus 0 port 1): Error 9 on Vend_Ax; nothing was written; run the command again to retry, or "
      "see Support in the README for help.",
      "0 inspected, 1 failed."},
     kExitSomeFailed},
    {"FailedHeaderRead",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         FailCall(b, 0, kHeaderReadCall, kStatusTimeout);
     },
     {"--inspect", "0"},
     {"index 0 (bus 0 port 1): old, 0547:5107", "  header could not be read (status 7)",
      "  an update does not write it: not a KV-4810, its EEPROM holds no EEPROM that answers (status 7); if it is "
      "one, kv4810-idupdate --update --at \"bus 0 port 1\" --force writes it",
      kHelperRuns, "1 inspected, 0 failed."},
     kExitSuccess},
    {"ShortHeaderRead",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         b.InjectFault(0, kHeaderReadCall, CallFault{CallFault::FaultKind::ShortTransfer, 0, 3});
     },
     {"--inspect", "0"},
     {"index 0 (bus 0 port 1): old, 0547:5107", "  header c0 47 05 (3 of 8 bytes arrived)",
      "  an update does not write it: not a KV-4810, its EEPROM holds a header that could not be read whole; if "
      "it is one, kv4810-idupdate --update --at \"bus 0 port 1\" --force writes it",
      kHelperRuns, "1 inspected, 0 failed."},
     kExitSuccess},
    {"IndexWithoutBoard",
     [](auto& b, auto&) { b.Plug(0, rack::presets::OldStyle()); },
     {"--inspect", "7", "0"},
     {"index 7: no KV-4810 board", "index 0 (bus 0 port 1): old, 0547:5107", kOldHeader,
      "  an update writes the new identity, 2e61:d107", kHelperRuns, "1 inspected, 0 failed, 1 not found."},
     kExitNotFound},
    {"FailureOutranksAnEmptyPlace",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         FailCall(b, 0, kLoadCall, kStatusPipe);
     },
     {"--inspect", "0", "9"},
     {"index 0 (bus 0 port 1): Error 9 on Vend_Ax; nothing was written; run the command again to retry, or see "
      "Support in the README for help.",
      "index 9: no KV-4810 board", "0 inspected, 1 failed, 1 not found."},
     kExitSomeFailed},
    {"NoPermission",
     [](auto& b, auto&) {
         b.Plug(0, rack::presets::OldStyle());
         FailCall(b, 0, 2, kStatusAccessDenied);
     },
     {"--inspect", "all"},
     {"index 0 (bus 0 port 1): corrupted, 0547:5107: no permission", "  not inspected: no permission to open the board",
      "0 inspected, 1 failed."},
     kExitNoBoard},
    {"NoBoardAtAll", [](auto&, auto&) {}, {"--inspect", "all"}, {}, kExitNoBoard},
};

class InspectsBoards : public CliOnRack, public testing::WithParamInterface<InspectCase> {};

TEST_P(InspectsBoards, WritingOnlyTheHelperIntoRam)
{
    const InspectCase& c = GetParam();
    c.Plug(rack_, helper_);
    std::vector<std::vector<std::uint8_t>> eeproms;
    for (unsigned device = 0; device < rack::BoardRack::kSlots; ++device)
        eeproms.push_back(rack_.Present(device) ? rack_.Eeprom(device) : std::vector<std::uint8_t>());

    EXPECT_EQ(Run(c.Arguments), c.Status) << err_.str();

    EXPECT_EQ(OutLines(), c.Lines);
    for (unsigned device = 0; device < rack::BoardRack::kSlots; ++device) {
        if (rack_.Present(device)) {
            EXPECT_EQ(rack_.Eeprom(device), eeproms[device]) << "board " << device;
        }
    }
    EXPECT_TRUE(std::ranges::none_of(rack_.Log(), [](const rack::CallRecord& r) {
        return r.Call == rack::LibraryCall::VendorWrite && r.Request != FX2_REQ_RAM;
    })) << "a request other than the RAM load was written";
}

INSTANTIATE_TEST_SUITE_P(Boards, InspectsBoards, testing::ValuesIn(kInspections),
                         [](const auto& info) { return info.param.Name; });

using InspectOnRack = CliOnRack;

// One object per board, for a script: the listing's members, the header and its fields, what an
// update would do; the summary goes to standard error.
TEST_F(InspectOnRack, JsonGivesOneObjectPerBoard)
{
    rack_.Plug(0, rack::presets::OldStyle());
    rack_.Plug(4, rack::presets::BareBlankEeprom());

    ASSERT_EQ(Run({"--inspect", "all", "--json"}), kExitSuccess) << err_.str();

    const std::vector<std::string> lines = OutLines();
    ASSERT_EQ(lines.size(), 2u) << out_.str();
    const QJsonObject old = QJsonDocument::fromJson(QByteArray::fromStdString(lines[0])).object();
    EXPECT_EQ(old.value("index").toInt(-1), 0);
    EXPECT_EQ(old.value("class").toString(), "old");
    EXPECT_EQ(old.value("location").toString(), "bus 0 port 1");
    EXPECT_EQ(old.value("header").toString(), "c047050751000000");
    EXPECT_EQ(old.value("marker").toString(), "c0");
    EXPECT_EQ(old.value("header_vendor_id").toString(), "0547");
    EXPECT_EQ(old.value("header_product_id").toString(), "5107");
    EXPECT_EQ(old.value("header_device_id").toString(), "0000");
    EXPECT_EQ(old.value("configuration").toString(), "00");
    EXPECT_EQ(old.value("update").toString(), "write");
    EXPECT_TRUE(old.value("helper_running").toBool());
    const QJsonObject blank = QJsonDocument::fromJson(QByteArray::fromStdString(lines[1])).object();
    EXPECT_EQ(blank.value("index").toInt(-1), 4);
    EXPECT_EQ(blank.value("header").toString(), "ffffffffffffffff");
    EXPECT_EQ(blank.value("update").toString(), "refuse");
    EXPECT_EQ(blank.value("holds").toString(), "no boot header (blank)");
    EXPECT_EQ(err_.str(), "2 inspected, 0 failed.\n") << "the summary, and no notice of bare controllers";
}

TEST_F(InspectOnRack, JsonOfAFailureGivesItsStepAndCode)
{
    rack_.Plug(0, rack::presets::OldStyle());
    FailCall(rack_, 0, kLoadCall, kStatusNoDevice);

    ASSERT_EQ(Run({"--inspect", "0", "--json"}), kExitSomeFailed);

    const QJsonObject failed = QJsonDocument::fromJson(QByteArray::fromStdString(out_.str())).object();
    EXPECT_EQ(failed.value("failed").toString(), "helper load");
    EXPECT_EQ(failed.value("code").toInt(-1), 4);
    EXPECT_EQ(failed.value("text").toString(),
              "Error 4 on Vend_Ax; nothing was written; run the command again to retry, or see Support in the "
              "README for help.");
    EXPECT_FALSE(failed.value("helper_running").toBool(true));
    EXPECT_FALSE(failed.contains("header"));
}

} // namespace
