// SPDX-License-Identifier: MIT
#include "UpdateRoad.h"
#include "DeviceStatus.h"
#include "Program.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedUpdate.h"
#include "TestBackend.h"
#include "UpdateFailureText.h"
#include "UpdateLog.h"

#include <gtest/gtest.h>

namespace window {
namespace {

using namespace scripted;

// Runs RunUpdateRoad against a scripted device library and checks the result it returns, the calls
// it makes and what it records of the EEPROM. A road test clears the shared ScriptedDevices
// singleton, plugs a board at kDevice, installs a script that fails chosen calls, runs the road
// and then reads the outcome, the progress callbacks and the recorded calls. The clear has to come
// first, because the singleton outlives a test along with its boards, script and call log. The
// last suite needs no device: it checks the message made from a result.
constexpr std::uint32_t kDevice = 7;

std::string Describe(const UpdateResult& result)
{
    return std::to_string(result.StageNumber()) + "/" + std::to_string(result.Code);
}

class LoggedProgress : public UpdateProgress {
public:
    void Retrying(const UpdateResult& first) override { Log.push_back("retrying after " + Describe(first)); }
    void GaveUp(const UpdateResult& second) override { Log.push_back("gave up with " + Describe(second)); }
    std::vector<std::string> Log;
};

struct RoadCase {
    const char* Name;
    std::vector<std::optional<Fault>> Attempts;
    bool Unreachable;
    std::vector<std::string> Progress;
    std::size_t Wipes;
    const char* Result;
};

void PrintTo(const RoadCase& c, std::ostream* os)
{
    *os << c.Name;
}

const RoadCase kRoadCases[] = {
    {"FirstSucceeds", {std::nullopt}, false, {}, 0, "0/0"},
    {"SecondSucceeds", {Fault{IsHeaderWrite, Reply{5}}, std::nullopt}, false, {"retrying after 0/5"}, 0, "0/0"},
    {"BothFail",
     {Fault{IsHold, Reply{9}}, Fault{IsReadBack, Reply{7}}},
     false,
     {"retrying after 2/9", "gave up with 1/7"},
     1,
     "1/7"},
    {"BothFailUnreachable",
     {Fault{IsHold, Reply{6}}, Fault{IsHold, Reply{6}}},
     true,
     {"retrying after 2/6", "gave up with 2/6"},
     0,
     "2/6"},
    {"SucceedsAlthoughUnreachableBefore", {std::nullopt}, true, {}, 0, "0/0"},
};

// The road over a device library with nothing to tell beyond its statuses.
RoadOutcome RunRoad(UpdateProgress& progress, Confirmation confirmation = Confirmation::None)
{
    return RunUpdateRoad(kDevice, Program{}, LoggedBoard{}, progress, confirmation);
}

class UpdateRoadTest : public testing::TestWithParam<RoadCase> {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }
};

TEST_P(UpdateRoadTest, RetriesOnceAndWipesOnlyAReachableBoard)
{
    const RoadCase& c = GetParam();
    Program program;
    TestBackend& backend = GiveTestBackend(program.Backend);
    if (c.Unreachable)
        backend.UnreachableDevices = {kDevice};
    ScriptedDevices::Instance().Plug(kDevice, presets::OldStyle());
    ScriptedDevices::Instance().Script = FailAttempts(c.Attempts);
    LoggedProgress progress;

    const UpdateResult result = RunUpdateRoad(kDevice, program, LoggedBoard{}, progress).Result;

    EXPECT_EQ(Describe(result), c.Result);
    EXPECT_EQ(progress.Log, c.Progress);
    EXPECT_EQ(CountCalls(IsHold), c.Attempts.size());
    EXPECT_EQ(CountCalls(IsWipe), c.Wipes);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRoadTest, testing::ValuesIn(kRoadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The wipe after a second failure, by where each attempt failed: only a header write can leave
// a mixed header, so two attempts that failed loading the helper leave the EEPROM alone.
struct WipeCase {
    const char* Name;
    Fault First, Second;
    bool Wiped;
};

void PrintTo(const WipeCase& c, std::ostream* os)
{
    *os << c.Name;
}

const Fault kLoadFails{IsHold, Reply{9}};
const Fault kHelperStartFails{IsRelease, Reply{1}};
const Fault kWriteFails{IsHeaderWrite, Reply{5}};
const Fault kReadBackFails{IsReadBack, Reply{7}};
const Fault kMismatch{IsReadBack, Reply{0, 8, std::vector<std::uint8_t>(8, 0xFF)}};

// One attempt that got as far as the header write is enough, whichever it was: WriteThenLoad
// expects a wipe although the last failure was a load, so the road must remember the first
// attempt's stage. A failed read-back counts as well, because the header was written before it.
const WipeCase kWipeCases[] = {
    {"LoadThenLoad", kLoadFails, kLoadFails, false},
    {"HelperStartThenLoad", kHelperStartFails, kLoadFails, false},
    {"LoadThenWrite", kLoadFails, kWriteFails, true},
    {"WriteThenLoad", kWriteFails, kLoadFails, true},
    {"LoadThenReadBack", kLoadFails, kReadBackFails, true},
    {"ReadBackThenLoad", kReadBackFails, kLoadFails, true},
    {"WriteThenWrite", kWriteFails, kWriteFails, true},
    {"ReadBackThenReadBack", kReadBackFails, kReadBackFails, true},
    {"MismatchThenLoad", kMismatch, kLoadFails, true},
    {"LoadThenMismatch", kLoadFails, kMismatch, true},
};

class UpdateRoadWipeTest : public testing::TestWithParam<WipeCase> {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }
};

TEST_P(UpdateRoadWipeTest, WipesOnlyWhenAnAttemptReachedTheHeaderWrite)
{
    const WipeCase& c = GetParam();
    ScriptedDevices::Instance().Plug(kDevice, presets::OldStyle());
    ScriptedDevices::Instance().Script = FailAttempts({c.First, c.Second});
    LoggedProgress progress;

    const UpdateResult result = RunRoad(progress).Result;

    EXPECT_FALSE(result.Succeeded());
    EXPECT_TRUE(WipedAsTheRoadShould(kDevice, c.Wiped));
}

INSTANTIATE_TEST_SUITE_P(Stages, UpdateRoadWipeTest, testing::ValuesIn(kWipeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(UpdateRoadProgressTest, FailureIsToldBeforeTheWipe)
{
    ScriptedDevices::Instance().Clear();
    ScriptedDevices::Instance().Plug(kDevice, presets::OldStyle());
    ScriptedDevices::Instance().Script = FailAttempts({Fault{IsHeaderWrite, Reply{5}}, Fault{IsHeaderWrite, Reply{5}}});
    struct CountingWipes : UpdateProgress {
        void Retrying(const UpdateResult&) override {}
        void GaveUp(const UpdateResult&) override { WipesBefore = CountCalls(IsWipe); }
        std::size_t WipesBefore = 99;
    } progress;

    RunRoad(progress);

    EXPECT_EQ(progress.WipesBefore, 0u);
    EXPECT_EQ(CountCalls(IsWipe), 1u);
}

// Whatever a board reports, it is written only when its EEPROM holds a KV-4810's header (the
// old-style one it came up with, the new identity, or either behind a wiped marker), or the user
// confirmed it, whichever device library runs: the road reads the header after the helper load
// and judges it before the first write. A refusal is final: one helper load, no header write, no
// retry, no wipe.
struct HeaderCase {
    const char* Name;
    std::uint32_t ReportedProductId;
    std::optional<std::uint32_t> ReportedVendorId; // empty: the library cannot say (the maker's DLL)
    std::vector<std::uint8_t> Header;              // the EEPROM's first bytes; empty: the EEPROM does not answer
    ::Confirmation Confirmation;
    const char* Refusal; // what the road says the EEPROM holds; empty when it writes the board
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.Name;
}

const std::vector<std::uint8_t> kWipedOldHeader{0x00, 0x47, 0x05, 0x07, 0x51, 0x00, 0x00, 0x00};
const std::vector<std::uint8_t> kOtherProductHeader{0x00, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x00};
const std::vector<std::uint8_t> kOldHeader{0xC0, 0x47, 0x05, 0x07, 0x51, 0x00, 0x00, 0x00};
const std::vector<std::uint8_t> kNewHeader(IDHeader.begin(), IDHeader.end());
const std::vector<std::uint8_t> kWipedNewHeader{0x00, 0x61, 0x2E, 0x07, 0xD1, 0x00, 0x00, 0x00};
// Another vendor's product that boots its own firmware from the EEPROM.
const std::vector<std::uint8_t> kFirmwareBootHeader{0xC2, 0x09, 0x12, 0x07, 0x51, 0x00, 0x00, 0x00};
constexpr std::uint32_t kBare = FX2_DEFAULT_PRODUCT_ID;
constexpr std::uint32_t kOld = board::kOldProductId;

const HeaderCase kHeaderCases[] = {
    {"BlankEeprom", kBare, std::nullopt, std::vector<std::uint8_t>(8, 0xFF), Confirmation::None,
     "no boot header (blank)"},
    {"OtherProductsHeader", kBare, std::nullopt, kOtherProductHeader, Confirmation::None,
     "a boot header for 0925:3881 (first byte 00)"},
    {"AllZeroHeader", kBare, std::nullopt, std::vector<std::uint8_t>(8, 0x00), Confirmation::None,
     "a boot header for 0000:0000 (first byte 00)"},
    {"NoEeprom", kBare, std::nullopt, {}, Confirmation::None, "no EEPROM that answers (status 9)"},
    {"WipedKv4810", kBare, std::nullopt, kWipedOldHeader, Confirmation::None, ""},
    {"WipedNewIdentity", kBare, 0x04B4, kWipedNewHeader, Confirmation::None, ""},
    {"WipedNewProductOfAnotherVendor",
     kBare,
     0x04B4,
     {0x00, 0x09, 0x12, 0x07, 0xD1, 0x00, 0x00, 0x00},
     Confirmation::None,
     "a boot header for 1209:d107 (first byte 00)"},
    {"OtherProductConfirmed", kBare, std::nullopt, kOtherProductHeader, Confirmation::Given, ""},
    {"OldHeaderItCameUpWith", kOld, 0x0547, kOldHeader, Confirmation::None, ""},
    {"OldHeaderWhereTheVendorIsUnknown", kOld, std::nullopt, kOldHeader, Confirmation::None, ""},
    {"OldHeaderOfAnotherVendor", kOld, 0x1209, kOldHeader, Confirmation::None,
     "a boot header for 0547:5107 (first byte c0), not the identity the board came up with (1209:5107)"},
    {"OldHeaderOnABareController", kBare, std::nullopt, kOldHeader, Confirmation::None,
     "a boot header for 0547:5107 (first byte c0), not the identity the board came up with (product 8613)"},
    {"NewIdentityNotYetReplugged", kOld, 0x0547, kNewHeader, Confirmation::None, ""},
    {"FirmwareBootReportingTheOldId", kOld, 0x1209, kFirmwareBootHeader, Confirmation::None,
     "a boot header for 1209:5107 from which the board loads its own firmware (first byte c2)"},
    {"FirmwareBootConfirmed", kOld, 0x1209, kFirmwareBootHeader, Confirmation::Given, ""},
    {"ErasedHeaderReportingTheOldId", kOld, 0x0547, std::vector<std::uint8_t>(8, 0xFF), Confirmation::None,
     "no boot header (blank)"},
    {"OtherProductIdReportingTheOldId",
     kOld,
     0x0547,
     {0xC0, 0x47, 0x05, 0x34, 0x12, 0x00, 0x00, 0x00},
     Confirmation::None,
     "a boot header for 0547:1234 (first byte c0)"},
    {"SilentEepromReportingTheOldId", kOld, 0x0547, {}, Confirmation::None, "no EEPROM that answers (status 9)"},
};

class HeaderJudgedRoadTest : public testing::TestWithParam<HeaderCase> {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }
};

TEST_P(HeaderJudgedRoadTest, WritesOnlyAKv4810HeaderOrWhatTheUserConfirmed)
{
    const HeaderCase& c = GetParam();
    Board board;
    board.ProductId = c.ReportedProductId;
    board.ControllerByte = HELPER_USBCS_EEPROM_BIT;
    if (c.Header.empty())
        board.EepromStatus = 9;
    else
        std::copy(c.Header.begin(), c.Header.end(), board.Eeprom.begin());
    ScriptedDevices::Instance().Plug(kDevice, board);
    Program program;
    // The vendor ID the test's device library reports, where it says one.
    GiveTestBackend(program.Backend).VendorIdAnswer = [&c](std::uint32_t, std::uint32_t& vendorId) -> std::uint32_t {
        if (!c.ReportedVendorId)
            return kStatusNotSupported;
        vendorId = *c.ReportedVendorId;
        return kStatusSuccess;
    };
    LoggedProgress progress;

    const RoadOutcome outcome = RunUpdateRoad(kDevice, program, LoggedBoard{}, progress, c.Confirmation);

    EXPECT_EQ(outcome.Refusal, c.Refusal);
    if (outcome.Refused()) {
        EXPECT_EQ(Describe(outcome.Result), "0/51");
        EXPECT_EQ(CountCalls(IsHold), 1u) << "a refused board gets the helper once";
        EXPECT_EQ(CountCalls(IsHeaderWrite) + CountCalls(IsWipe), 0u);
        EXPECT_EQ(progress.Log, std::vector<std::string>{"gave up with 0/51"});
        EXPECT_EQ(outcome.HeaderBefore, c.Header);
    } else {
        EXPECT_TRUE(outcome.Result.Succeeded()) << Describe(outcome.Result);
        EXPECT_EQ(outcome.HeaderAfter, kNewHeader);
    }
}

INSTANTIATE_TEST_SUITE_P(Eeproms, HeaderJudgedRoadTest, testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Between the attempts of one road another board takes the index: what the road knew of the
// first, the user's word included, does not carry over to it.
TEST(UpdateRoadSwapTest, AnotherBoardAtTheIndexIsJudgedAfreshAndNotWiped)
{
    ScriptedDevices& devices = ScriptedDevices::Instance();
    devices.Clear();
    Board wiped;
    wiped.ProductId = FX2_DEFAULT_PRODUCT_ID;
    std::copy(kWipedOldHeader.begin(), kWipedOldHeader.end(), wiped.Eeprom.begin());
    devices.Plug(kDevice, wiped);
    int holds = 0;
    devices.Script = FailAttempts({Fault{IsHeaderWrite, Reply{4}}}, [&](const Call& call) {
        // Before the retry's load.
        if (IsHold(call) && ++holds == 2) {
            Board foreign;
            foreign.ProductId = FX2_DEFAULT_PRODUCT_ID;
            std::copy(kOtherProductHeader.begin(), kOtherProductHeader.end(), foreign.Eeprom.begin());
            devices.Plug(kDevice, foreign);
        }
    });
    LoggedProgress progress;

    const RoadOutcome outcome = RunRoad(progress, Confirmation::Given);

    EXPECT_EQ(Describe(outcome.Result), "0/51");
    EXPECT_EQ(outcome.Refusal, "a boot header for 0925:3881 (first byte 00)");
    EXPECT_EQ(CountCalls(IsWipe), 0u);
    const std::vector<std::uint8_t>& eeprom = devices.BoardAt(kDevice).Eeprom;
    EXPECT_EQ(std::vector<std::uint8_t>(eeprom.begin(), eeprom.begin() + 8), kOtherProductHeader);
}

TEST(UpdateRoadSwapTest, NoWipeReachesABoardThatReplacedTheFailedOne)
{
    ScriptedDevices& devices = ScriptedDevices::Instance();
    devices.Clear();
    devices.Plug(kDevice, presets::OldStyle());
    devices.Script = FailAttempts({Fault{IsHeaderWrite, Reply{5}}, Fault{IsHeaderWrite, Reply{5}}});
    // Another old-style board, whose header no write of ours made.
    struct SwapBeforeWipe : UpdateProgress {
        void Retrying(const UpdateResult&) override {}
        void GaveUp(const UpdateResult&) override
        {
            Board other = presets::OldStyle();
            other.Eeprom[BOOT_VID_OFFSET] = 0x99;
            ScriptedDevices::Instance().Plug(kDevice, other);
        }
    } progress;

    const RoadOutcome outcome = RunRoad(progress);

    EXPECT_FALSE(outcome.WipeStatus);
    EXPECT_EQ(CountCalls(IsWipe), 0u);
}

// What the header held, next to what was read back: equal and not the new header, the write did
// not take.
TEST(UpdateRoadRecordTest, HeaderThatKeptItsBytesIsNamedUnchanged)
{
    ScriptedDevices& devices = ScriptedDevices::Instance();
    devices.Clear();
    Board old = presets::OldStyle();
    const std::vector<std::uint8_t> oldHeader{0xC0, 0x47, 0x05, 0x07, 0x51, 0x00, 0x00, 0x00};
    std::copy(oldHeader.begin(), oldHeader.end(), old.Eeprom.begin());
    devices.Plug(kDevice, old);
    // A write-protected EEPROM acknowledges and keeps what it held.
    devices.Script = [](const Call& call, std::size_t) -> std::optional<Reply> {
        return IsHeaderWrite(call) || IsWipe(call) ? std::optional<Reply>(Reply{0}) : std::nullopt;
    };
    LoggedProgress progress;

    const RoadOutcome outcome = RunRoad(progress);

    EXPECT_EQ(Describe(outcome.Result), "255/1");
    EXPECT_EQ(outcome.HeaderBefore, oldHeader);
    EXPECT_EQ(outcome.HeaderAfter, oldHeader);
    EXPECT_TRUE(outcome.HeaderUnchanged());
}

struct FailureTextCase {
    UpdateResult Result;
    const char* Text;
};

// The text names the case: printed as bytes, the pointer would change the test's name from
// one build to the next.
void PrintTo(const FailureTextCase& c, std::ostream* os)
{
    *os << '"' << c.Text << '"';
}

class UpdateFailureTextTest : public testing::TestWithParam<FailureTextCase> {};

TEST_P(UpdateFailureTextTest, NamesTheFailedStepThenGuides)
{
    EXPECT_EQ(UpdateFailureText(GetParam().Result), std::string(GetParam().Text) + kRetryGuidance);
}

// The code is printed unsigned, so 0xFFFFFFFF becomes 4294967295 and not -1. At stage Mismatch the
// code picks the wording: kMismatchCode names an ID mismatch, while 2 is worded like a failed
// read.
INSTANTIATE_TEST_SUITE_P(
    Stages, UpdateFailureTextTest,
    testing::Values(FailureTextCase{{UpdateStage::Mismatch, kMismatchCode}, "ID mismatch on readback"},
                    FailureTextCase{{UpdateStage::FirmwareLoad, 0xFFFFFFFF}, "Error 4294967295 on Vend_Ax"},
                    FailureTextCase{{UpdateStage::HeaderWrite, 3}, "Error 3 on write"},
                    FailureTextCase{{UpdateStage::ReadBack, 7}, "Error 7 on readback"},
                    FailureTextCase{{UpdateStage::Mismatch, 2}, "Error 2 on readback"}));

} // namespace
} // namespace window
