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
    std::optional<Shown> lastPaint; // the last repaint since the previous moment
    bool scanRunning;
    bool operator==(const Moment&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Moment& m)
{
    if (m.lastPaint)
        os << "painted " << *m.lastPaint;
    else
        os << "not painted";
    return os << (m.scanRunning ? ", scan running" : ", scan stopped");
}

class UpdateCommandTest : public testing::Test {
protected:
    void SetUp() override { ScriptedDevices::instance().clear(); }

    void open()
    {
        ForceRebuild(state);
        RunScanCycle(view, state);
        view.log.clear();
    }

    void script(std::vector<std::optional<Fault>> attempts)
    {
        view.takeLastPaint();
        ScriptedDevices::instance().script = failAttempts(std::move(attempts), [this](const Call&) {
            seen.push_back({view.takeLastPaint(), view.scanRunning});
            namesSeen.push_back(view.lightName);
        });
    }

    std::vector<std::string> logAfterLast(const std::string& entry) const
    {
        const auto last = std::find(view.log.rbegin(), view.log.rend(), entry);
        return {last.base(), view.log.end()};
    }

    RecordingView view;
    WindowState state;
    std::vector<Moment> seen;
    std::vector<std::string> namesSeen; // the light's name at each moment
};

const Moment kUpdating{Shown{kUpdatingText, Light::Blue}, false};
const Moment kRetrying{Shown{kRetryingText, Light::Blue}, false};

TEST_F(UpdateCommandTest, FirstAttemptSucceeds)
{
    ScriptedDevices::instance().plug(2, presets::oldStyle());
    open();
    script({std::nullopt});

    RunUpdateCommand(view, state);

    EXPECT_EQ(seen, std::vector<Moment>{kUpdating});
    EXPECT_EQ(countCalls(isHold), 1u);
    EXPECT_EQ(countCalls(isWipe), 0u);
    EXPECT_EQ(view.shown, (Shown{kUpdatedText, Light::Green}));
    EXPECT_EQ(view.lightName, kUpdatedLightName);
    EXPECT_EQ(eepromProductId(ScriptedDevices::instance().board(2)), board::kNewProductId);
}

TEST_F(UpdateCommandTest, FirstFailureIsRetriedAtOnce)
{
    ScriptedDevices::instance().plug(2, presets::oldStyle());
    open();
    script({Fault{isHeaderWrite, Reply{5}}, std::nullopt});

    RunUpdateCommand(view, state);

    EXPECT_EQ(seen, (std::vector<Moment>{kUpdating, kRetrying}));
    EXPECT_EQ(namesSeen, (std::vector<std::string>{kUpdatingLightName, kUpdatingLightName}));
    EXPECT_EQ(countCalls(isHold), 2u);
    EXPECT_EQ(countCalls(isWipe), 0u);
    EXPECT_EQ(view.shown, (Shown{kUpdatedText, Light::Green}));
}

// An update whose two attempts fail, and what the window says of the second failure.
struct SecondFailureCase {
    const char* name;
    Fault first, second;
    const char* text; // before the guidance
    bool wiped;       // an attempt reached the header write, so the road wipes
};

void PrintTo(const SecondFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<std::uint8_t> kGarbage(8, 0x5A);

const SecondFailureCase kSecondFailureCases[] = {
    {"Mismatch",
     {isReadBack, Reply{0, 8, kGarbage}},
     {isReadBack, Reply{0, 8, kGarbage}},
     "ID mismatch on readback",
     true},
    {"ReadBack", {isReadBack, Reply{7}}, {isReadBack, Reply{7}}, "Error 7 on readback", true},
    {"Write", {isHeaderWrite, Reply{5}}, {isHeaderWrite, Reply{5}}, "Error 5 on write", true},
    {"LoadWithAllBitsSet",
     {isRelease, Reply{0xFFFFFFFF}},
     {isRelease, Reply{0xFFFFFFFF}},
     "Error 4294967295 on Vend_Ax",
     false},
    {"OnlySecondResultShown", {isHold, Reply{9}}, {isHeaderWrite, Reply{4}}, "Error 4 on write", true},
    {"ShortReadIsAMismatch",
     {isReadBack, Reply{0, 7, kGarbage}},
     {isReadBack, Reply{0, 3, kGarbage}},
     "ID mismatch on readback",
     true},
};

class SecondFailureTest : public UpdateCommandTest, public testing::WithParamInterface<SecondFailureCase> {};

TEST_P(SecondFailureTest, ShowsTheErrorUnderRedBeforeTheWipe)
{
    const SecondFailureCase& c = GetParam();
    ScriptedDevices::instance().plug(6, presets::oldStyle());
    open();
    script({c.first, c.second});

    RunUpdateCommand(view, state);

    const Shown error{std::string(c.text) + kRetryGuidance, Light::Red};
    // The last moment is taken as the wipe goes out, if it does.
    std::vector<Moment> expected{kUpdating, kRetrying};
    if (c.wiped)
        expected.push_back({error, false});
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(view.shown, error);
    EXPECT_EQ(view.lightName, kFailedLightName);
    EXPECT_TRUE(wipedAsTheRoadShould(6, c.wiped));
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondFailureTest, testing::ValuesIn(kSecondFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCommandTest, UnreachableBoardIsNotWiped)
{
    TestBackend& backend = GiveTestBackend(state.Program.Backend);
    backend.unreachable = {6};
    ScriptedDevices::instance().plug(6, presets::oldStyle());
    open();
    script({Fault{isHold, Reply{6}}, Fault{isHold, Reply{6}}});

    RunUpdateCommand(view, state);

    EXPECT_EQ(countCalls(isWipe), 0u);
    EXPECT_EQ(backend.asked, std::vector<std::uint32_t>{6});
    EXPECT_EQ(view.shown, (Shown{std::string("Error 6 on Vend_Ax") + kRetryGuidance, Light::Red}));
}

TEST_F(UpdateCommandTest, UpdatesTheBoardOfTheSelectedButton)
{
    ScriptedDevices::instance().plug(3, presets::oldStyle());
    ScriptedDevices::instance().plug(5, presets::oldStyle());
    open();
    SelectDeviceButton(view, state, 1);
    script({std::nullopt});

    RunUpdateCommand(view, state);

    EXPECT_EQ(eepromProductId(ScriptedDevices::instance().board(5)), board::kNewProductId);
    EXPECT_EQ(eepromProductId(ScriptedDevices::instance().board(3)), board::kOldProductId) << "EEPROM untouched";
}

TEST_F(UpdateCommandTest, HoldsAFreeUpdaterLockForTheWholeRoadAndGivesItBack)
{
    ScriptedDevices::instance().plug(2, presets::oldStyle());
    open();
    CountingLock lock(true);
    state.Program.Lock = &lock;
    std::vector<int> heldAtCalls;
    ScriptedDevices::instance().script = failAttempts({Fault{isHeaderWrite, Reply{5}}, std::nullopt},
                                                      [&](const Call&) { heldAtCalls.push_back(lock.held); });

    RunUpdateCommand(view, state);

    EXPECT_EQ(heldAtCalls, (std::vector<int>{1, 1})) << "both attempts run under the lock";
    EXPECT_EQ(lock.tries, 1);
    EXPECT_EQ(lock.held, 0);
    EXPECT_EQ(view.shown, (Shown{kUpdatedText, Light::Green}));
}

TEST_F(UpdateCommandTest, WhileAnotherUpdaterHoldsTheLockNothingIsSentAndTheWindowSaysWhy)
{
    ScriptedDevices::instance().plug(2, presets::oldStyle());
    open();
    CountingLock lock(false);
    state.Program.Lock = &lock;
    const std::size_t calls = ScriptedDevices::instance().calls().size();

    RunUpdateCommand(view, state);

    EXPECT_EQ(lock.tries, 1);
    EXPECT_EQ(countCalls(isHold), 0u);
    EXPECT_EQ(countCalls(isHeaderWrite), 0u);
    EXPECT_GT(ScriptedDevices::instance().calls().size(), calls) << "the closing scan still runs";
    EXPECT_EQ(eepromProductId(ScriptedDevices::instance().board(2)), board::kOldProductId) << "EEPROM untouched";
    EXPECT_EQ(view.shown, (Shown{kAnotherUpdaterText, Light::Red}));
    EXPECT_TRUE(view.scanRunning);
}

TEST_F(UpdateCommandTest, WithNoBoardSelectedDoesNothing)
{
    open();
    const std::size_t calls = ScriptedDevices::instance().calls().size();
    const Shown before = view.shown;

    RunUpdateCommand(view, state);

    EXPECT_EQ(ScriptedDevices::instance().calls().size(), calls);
    EXPECT_EQ(view.shown, before);
    EXPECT_EQ(view.log, std::vector<std::string>{});
    EXPECT_FALSE(state.KeepBlurb);
}

TEST_F(UpdateCommandTest, ClosingScanRebuildsKeepsTheResultThenDropsQueuedInput)
{
    ScriptedDevices::instance().plug(1, presets::newStyle());
    ScriptedDevices::instance().plug(4, presets::oldStyle());
    open();
    script({std::nullopt});

    RunUpdateCommand(view, state);

    EXPECT_EQ(logAfterLast("scan on"), (std::vector<std::string>{"rebuild", "discard input"}))
        << "the scan restarts, rebuilds at once, and the input queued meanwhile goes last";
    EXPECT_TRUE(view.scanRunning);
    // The board just written holds the new identity: it is listed as new-style until its replug.
    EXPECT_EQ(view.captions(), (std::vector<std::string>{"New @&1", "New @&4"}));
    EXPECT_EQ(state.SelectedIndex, 0);
    EXPECT_FALSE(state.KeepBlurb);
    EXPECT_EQ(state.LastOldMask, 0u);
    EXPECT_EQ(state.LastNewMask, (1u << 1) | (1u << 4));
    EXPECT_EQ(state.LastCorruptMask, 0u);
    EXPECT_EQ(view.shown, (Shown{kUpdatedText, Light::Green}));

    // Text and light change again only when the masks do.
    RunScanCycle(view, state);
    EXPECT_EQ(view.shown, (Shown{kUpdatedText, Light::Green}));
    ScriptedDevices::instance().unplug(4);
    ScriptedDevices::instance().unplug(1);
    RunScanCycle(view, state);
    EXPECT_EQ(view.shown, (Shown{kNoBoardText, Light::Red}));
}

// The device library lets no exception out, so one inside the command comes from the
// platform: here the paint of "Updating ID...".
class FailingPaintView : public RecordingView {
public:
    void Repaint() override
    {
        RecordingView::Repaint();
        if (shown.text == kUpdatingText)
            throw std::runtime_error("platform failure");
    }
};

TEST_F(UpdateCommandTest, ExceptionStillRestartsTheScan)
{
    ScriptedDevices::instance().plug(0, presets::oldStyle());
    open();
    FailingPaintView failing;
    static_cast<RecordingView&>(failing) = view;

    EXPECT_THROW(RunUpdateCommand(failing, state), std::runtime_error);

    EXPECT_TRUE(failing.scanRunning);
    EXPECT_FALSE(state.KeepBlurb);
    EXPECT_EQ(state.LastOldMask, 1u);
    EXPECT_EQ(failing.shown.text, kUpdatingText);
}

// A board whose probe failed with status 52 (the EEPROM's product ID came back short) is listed
// corrupted; before it is written, its header is judged as any board's is.
struct ShortProbeCase {
    const char* name;
    std::array<std::uint8_t, BOOT_HEADER_LENGTH> header;
    bool written;
};

void PrintTo(const ShortProbeCase& c, std::ostream* os)
{
    *os << c.name;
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
    Board board = presets::oldStyle();
    board.controllerByte = HELPER_USBCS_EEPROM_BIT;
    std::copy(c.header.begin(), c.header.end(), board.eeprom.begin());
    ScriptedDevices::instance().plug(2, board);
    ScriptedDevices::instance().script = [](const Call& call, std::size_t) -> std::optional<Reply> {
        const bool probesProductId = call.op == Op::VendorRead && call.request == HELPER_REQ_EEPROM && call.length == 2;
        return probesProductId ? std::optional<Reply>(Reply{kStatusShortRead}) : std::nullopt;
    };
    open();
    ASSERT_EQ(state.LastCorruptMask, 1u << 2);

    RunUpdateCommand(view, state);

    EXPECT_EQ(countCalls(isHeaderWrite), c.written ? 1u : 0u);
    EXPECT_EQ(countCalls(isWipe), 0u);
    const std::vector<std::uint8_t>& eeprom = ScriptedDevices::instance().board(2).eeprom;
    if (c.written) {
        EXPECT_TRUE(std::equal(IDHeader.begin(), IDHeader.end(), eeprom.begin()));
        EXPECT_EQ(view.shown, (Shown{kUpdatedText, Light::Green}));
    } else {
        EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), eeprom.begin()));
        EXPECT_EQ(view.shown.light, Light::Red);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, ShortProbeTest, testing::ValuesIn(kShortProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace window
