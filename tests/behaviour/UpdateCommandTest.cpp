// SPDX-License-Identifier: MIT
#include "CountingLock.h"
#include "DeviceStatus.h"
#include "IDProgram.h"
#include "RecordingView.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedUpdate.h"
#include "TestBackend.h"
#include "UpdateFailureText.h"
#include "WindowRules.h"
#include "WindowTextsCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace window {
namespace {

using namespace scripted;

// What the view showed, and whether the scan ran, when a library moment came.
struct Moment {
    std::optional<Shown> LastPaint; // the last repaint since the previous moment
    bool ScanRunning;
    bool operator==(const Moment&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Moment& m)
{
    if (m.LastPaint)
        os << "painted " << *m.LastPaint;
    else
        os << "not painted";
    return os << (m.ScanRunning ? ", scan running" : ", scan stopped");
}

class UpdateCommandTest : public testing::Test {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }

    void Open()
    {
        ForceRebuild(state_);
        RunScanCycle(view_, state_);
        view_.Log.clear();
    }

    void Script(std::vector<std::optional<Fault>> attempts)
    {
        view_.TakeLastPaint();
        ScriptedDevices::Instance().Script = FailAttempts(std::move(attempts), [this](const Call&) {
            seen_.push_back({view_.TakeLastPaint(), view_.Scanning});
            namesSeen_.push_back(view_.LightName);
        });
    }

    std::vector<std::string> LogAfterLast(const std::string& entry) const
    {
        const auto last = std::find(view_.Log.rbegin(), view_.Log.rend(), entry);
        return {last.base(), view_.Log.end()};
    }

    RecordingView view_;
    WindowState state_;
    std::vector<Moment> seen_;
    std::vector<std::string> namesSeen_; // the light's name at each moment
};

// What must be on screen as an attempt begins: the text already painted, not just set, and the
// scan stopped.
const Moment kUpdating{Shown{kUpdatingText, Light::Blue}, false};
const Moment kRetrying{Shown{kRetryingText, Light::Blue}, false};

TEST_F(UpdateCommandTest, FirstAttemptSucceeds)
{
    ScriptedDevices::Instance().Plug(2, presets::OldStyle());
    Open();
    Script({std::nullopt});

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(seen_, std::vector<Moment>{kUpdating});
    EXPECT_EQ(CountCalls(IsHold), 1u);
    EXPECT_EQ(CountCalls(IsWipe), 0u);
    EXPECT_EQ(view_.Showing, (Shown{kUpdatedText, Light::Green}));
    EXPECT_EQ(view_.LightName, kUpdatedLightName);
    EXPECT_EQ(EepromProductId(ScriptedDevices::Instance().BoardAt(2)), board::kNewProductId);
}

TEST_F(UpdateCommandTest, FirstFailureIsRetriedAtOnce)
{
    ScriptedDevices::Instance().Plug(2, presets::OldStyle());
    Open();
    Script({Fault{IsHeaderWrite, Reply{5}}, std::nullopt});

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(seen_, (std::vector<Moment>{kUpdating, kRetrying}));
    EXPECT_EQ(namesSeen_, (std::vector<std::string>{kUpdatingLightName, kUpdatingLightName}));
    EXPECT_EQ(CountCalls(IsHold), 2u);
    EXPECT_EQ(CountCalls(IsWipe), 0u);
    EXPECT_EQ(view_.Showing, (Shown{kUpdatedText, Light::Green}));
}

// An update whose two attempts fail, and what the window says of the second failure.
struct SecondFailureCase {
    const char* Name;
    Fault First, Second;
    const char* Text; // before the guidance
    bool Wiped;       // an attempt reached the header write, so the road wipes
};

void PrintTo(const SecondFailureCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Eight bytes, as many as a full read-back returns here, so the Mismatch case fails on content and
// not on length.
const std::vector<std::uint8_t> kGarbage(8, 0x5A);

const SecondFailureCase kSecondFailureCases[] = {
    {"Mismatch",
     {IsReadBack, Reply{0, 8, kGarbage}},
     {IsReadBack, Reply{0, 8, kGarbage}},
     "ID mismatch on readback",
     true},
    {"ReadBack", {IsReadBack, Reply{7}}, {IsReadBack, Reply{7}}, "Error 7 on readback", true},
    {"Write", {IsHeaderWrite, Reply{5}}, {IsHeaderWrite, Reply{5}}, "Error 5 on write", true},
    {"LoadWithAllBitsSet",
     {IsRelease, Reply{0xFFFFFFFF}},
     {IsRelease, Reply{0xFFFFFFFF}},
     "Error 4294967295 on Vend_Ax",
     false},
    {"OnlySecondResultShown", {IsHold, Reply{9}}, {IsHeaderWrite, Reply{4}}, "Error 4 on write", true},
    {"ShortReadIsAMismatch",
     {IsReadBack, Reply{0, 7, kGarbage}},
     {IsReadBack, Reply{0, 3, kGarbage}},
     "ID mismatch on readback",
     true},
};

class SecondFailureTest : public UpdateCommandTest, public testing::WithParamInterface<SecondFailureCase> {};

TEST_P(SecondFailureTest, ShowsTheErrorUnderRedBeforeTheWipe)
{
    const SecondFailureCase& c = GetParam();
    ScriptedDevices::Instance().Plug(6, presets::OldStyle());
    Open();
    Script({c.First, c.Second});

    RunUpdateCommand(view_, state_);

    const Shown error{std::string(c.Text) + kRetryGuidance, Light::Red};
    // The last moment is taken as the wipe goes out, if it does.
    std::vector<Moment> expected{kUpdating, kRetrying};
    if (c.Wiped)
        expected.push_back({error, false});
    EXPECT_EQ(seen_, expected);
    EXPECT_EQ(view_.Showing, error);
    EXPECT_EQ(view_.LightName, kFailedLightName);
    EXPECT_TRUE(WipedAsTheRoadShould(6, c.Wiped));
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondFailureTest, testing::ValuesIn(kSecondFailureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UpdateCommandTest, UnreachableBoardIsNotWiped)
{
    TestBackend& backend = GiveTestBackend(state_.Program.Backend);
    backend.UnreachableDevices = {6};
    ScriptedDevices::Instance().Plug(6, presets::OldStyle());
    Open();
    Script({Fault{IsHold, Reply{6}}, Fault{IsHold, Reply{6}}});

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(CountCalls(IsWipe), 0u);
    EXPECT_EQ(backend.Asked, std::vector<std::uint32_t>{6});
    EXPECT_EQ(view_.Showing, (Shown{std::string("Error 6 on Vend_Ax") + kRetryGuidance, Light::Red}));
}

TEST_F(UpdateCommandTest, UpdatesTheBoardOfTheSelectedButton)
{
    ScriptedDevices::Instance().Plug(3, presets::OldStyle());
    ScriptedDevices::Instance().Plug(5, presets::OldStyle());
    Open();
    SelectDeviceButton(view_, state_, 1);
    Script({std::nullopt});

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(EepromProductId(ScriptedDevices::Instance().BoardAt(5)), board::kNewProductId);
    EXPECT_EQ(EepromProductId(ScriptedDevices::Instance().BoardAt(3)), board::kOldProductId) << "EEPROM untouched";
}

TEST_F(UpdateCommandTest, HoldsAFreeUpdaterLockForTheWholeRoadAndGivesItBack)
{
    ScriptedDevices::Instance().Plug(2, presets::OldStyle());
    Open();
    CountingLock lock(true);
    state_.Program.Lock = &lock;
    std::vector<int> heldAtCalls;
    ScriptedDevices::Instance().Script = FailAttempts({Fault{IsHeaderWrite, Reply{5}}, std::nullopt},
                                                      [&](const Call&) { heldAtCalls.push_back(lock.Held); });

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(heldAtCalls, (std::vector<int>{1, 1})) << "both attempts run under the lock";
    EXPECT_EQ(lock.Tries, 1);
    EXPECT_EQ(lock.Held, 0);
    EXPECT_EQ(view_.Showing, (Shown{kUpdatedText, Light::Green}));
}

TEST_F(UpdateCommandTest, WhileAnotherUpdaterHoldsTheLockNothingIsSentAndTheWindowSaysWhy)
{
    ScriptedDevices::Instance().Plug(2, presets::OldStyle());
    Open();
    CountingLock lock(false);
    state_.Program.Lock = &lock;
    const std::size_t calls = ScriptedDevices::Instance().Calls().size();

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(lock.Tries, 1);
    EXPECT_EQ(CountCalls(IsHold), 0u);
    EXPECT_EQ(CountCalls(IsHeaderWrite), 0u);
    EXPECT_GT(ScriptedDevices::Instance().Calls().size(), calls) << "the closing scan still runs";
    EXPECT_EQ(EepromProductId(ScriptedDevices::Instance().BoardAt(2)), board::kOldProductId) << "EEPROM untouched";
    EXPECT_EQ(view_.Showing, (Shown{kAnotherUpdaterText, Light::Red}));
    EXPECT_TRUE(view_.Scanning);
}

TEST_F(UpdateCommandTest, WithNoBoardSelectedDoesNothing)
{
    Open();
    const std::size_t calls = ScriptedDevices::Instance().Calls().size();
    const Shown before = view_.Showing;

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(ScriptedDevices::Instance().Calls().size(), calls);
    EXPECT_EQ(view_.Showing, before);
    EXPECT_EQ(view_.Log, std::vector<std::string>{});
    EXPECT_FALSE(state_.KeepBlurb);
}

TEST_F(UpdateCommandTest, ClosingScanRebuildsKeepsTheResultThenDropsQueuedInput)
{
    ScriptedDevices::Instance().Plug(1, presets::NewStyle());
    ScriptedDevices::Instance().Plug(4, presets::OldStyle());
    Open();
    Script({std::nullopt});

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(LogAfterLast("scan on"), (std::vector<std::string>{"rebuild", "discard input"}))
        << "the scan restarts, rebuilds at once, and the input queued meanwhile goes last";
    EXPECT_TRUE(view_.Scanning);
    // The board just written holds the new identity: it is listed as new-style until its replug.
    EXPECT_EQ(view_.Captions(), (std::vector<std::string>{"New @&1", "New @&4"}));
    EXPECT_EQ(state_.SelectedIndex, 0);
    EXPECT_FALSE(state_.KeepBlurb);
    EXPECT_EQ(state_.LastOldMask, 0u);
    EXPECT_EQ(state_.LastNewMask, (1u << 1) | (1u << 4));
    EXPECT_EQ(state_.LastCorruptMask, 0u);
    EXPECT_EQ(view_.Showing, (Shown{kUpdatedText, Light::Green}));

    // Text and light change again only when the masks do.
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Showing, (Shown{kUpdatedText, Light::Green}));
    ScriptedDevices::Instance().Unplug(4);
    ScriptedDevices::Instance().Unplug(1);
    RunScanCycle(view_, state_);
    EXPECT_EQ(view_.Showing, (Shown{kNoBoardText, Light::Red}));
}

// The device library lets no exception out, so one inside the command comes from the
// platform: here the paint of "Updating ID...".
class FailingPaintView : public RecordingView {
public:
    void Repaint() override
    {
        RecordingView::Repaint();
        if (Showing.Text == kUpdatingText)
            throw std::runtime_error("platform failure");
    }
};

TEST_F(UpdateCommandTest, ExceptionStillRestartsTheScan)
{
    ScriptedDevices::Instance().Plug(0, presets::OldStyle());
    Open();
    FailingPaintView failing;
    static_cast<RecordingView&>(failing) = view_;

    EXPECT_THROW(RunUpdateCommand(failing, state_), std::runtime_error);

    EXPECT_TRUE(failing.Scanning);
    EXPECT_FALSE(state_.KeepBlurb);
    EXPECT_EQ(state_.LastOldMask, 1u);
    EXPECT_EQ(failing.Showing.Text, kUpdatingText);
}

// A board whose probe failed with status 52 (the EEPROM's product ID came back short) is listed
// corrupted; before it is written, its header is judged as any board's is.
struct ShortProbeCase {
    const char* Name;
    std::array<std::uint8_t, BOOT_HEADER_LENGTH> Header;
    bool Written;
};

void PrintTo(const ShortProbeCase& c, std::ostream* os)
{
    *os << c.Name;
}

const ShortProbeCase kShortProbeCases[] = {
    {"Kv4810Header", presets::kOldHeader, true},
    {"FirmwareBootHeader", {BOOT_MARKER_FIRMWARE, 0x09, 0x12, 0x07, 0x51, 0x00, 0x00, 0x00}, false},
    {"BlankEeprom", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false},
};

class ShortProbeTest : public UpdateCommandTest, public testing::WithParamInterface<ShortProbeCase> {};

TEST_P(ShortProbeTest, BoardIsWrittenOnlyWhenItsEepromHoldsAKv4810Header)
{
    const ShortProbeCase& c = GetParam();
    Board board = presets::OldStyle();
    board.ControllerByte = HELPER_USBCS_EEPROM_BIT;
    std::copy(c.Header.begin(), c.Header.end(), board.Eeprom.begin());
    ScriptedDevices::Instance().Plug(2, board);
    ScriptedDevices::Instance().Script = [](const Call& call, std::size_t) -> std::optional<Reply> {
        const bool probesProductId = call.Op == Op::VendorRead && call.Request == HELPER_REQ_EEPROM && call.Length == 2;
        return probesProductId ? std::optional<Reply>(Reply{kStatusShortRead}) : std::nullopt;
    };
    Open();
    ASSERT_EQ(state_.LastCorruptMask, 1u << 2);

    RunUpdateCommand(view_, state_);

    EXPECT_EQ(CountCalls(IsHeaderWrite), c.Written ? 1u : 0u);
    EXPECT_EQ(CountCalls(IsWipe), 0u);
    const std::vector<std::uint8_t>& eeprom = ScriptedDevices::Instance().BoardAt(2).Eeprom;
    if (c.Written) {
        EXPECT_TRUE(std::equal(IDHeader.begin(), IDHeader.end(), eeprom.begin()));
        EXPECT_EQ(view_.Showing, (Shown{kUpdatedText, Light::Green}));
    } else {
        EXPECT_TRUE(std::equal(c.Header.begin(), c.Header.end(), eeprom.begin()));
        EXPECT_EQ(view_.Showing.Light, Light::Red);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, ShortProbeTest, testing::ValuesIn(kShortProbeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace window
