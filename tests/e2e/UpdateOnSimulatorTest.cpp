// SPDX-License-Identifier: MIT
// The whole road of an update on simulated boards, with our helper firmware running on the
// simulated core: the window lists the board, a click on Update rewrites its EEPROM, and
// after a replug the board comes up with the new identity (the boards of UpdateRoadCases.h);
// what the window shows when a step of it fails, and a board pulled in the middle of it.
#include "BoardIds.h"
#include "IDProgram.h"
#include "MainUnit.h"
#include "SimBackend.h"
#include "SimDevices.h"
#include "UpdateRoadCases.h"
#include "VendAxes.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using rack::BoardRack;
using rack::BoardRecipe;
using rack::CallFault;

const std::vector<std::uint8_t> kNewHeader(IDHeader.begin(), IDHeader.end());
const QString kGuidance = AsShown(kRetryGuidance);
const QString kUpdated = AsShown(kUpdatedText);

// The calls of one attempt of the road: the load's writes (hold, chunks, release), the product
// ID and the header the road reads before it writes, the header write and the read-back.
constexpr unsigned kLoadWrites = kRAMImageChunkCount + 2;
constexpr unsigned kHeaderWrite = kLoadWrites + 3;
constexpr unsigned kReadBack = kLoadWrites + 4;

std::vector<std::uint8_t> HeaderOf(BoardRack& rack, unsigned index)
{
    const auto eeprom = rack.Eeprom(index);
    return {eeprom.begin(), eeprom.begin() + 8};
}

class UpdateOnSimulator : public testing::Test {
protected:
    void SetUp() override
    {
        rack_.RemoveAll();
        rack_.ClearLog();
    }
    void TearDown() override
    {
        window_.Close();
        rack_.RemoveAll();
    }

    TForm1& Open() { return window_.Open(); }
    void ClickUpdate() { window_.ClickUpdate(); }

    // Makes call n (1 = the first) of each of the two attempts fail, given that the first
    // attempt stops at that call.
    void FaultBothAttempts(unsigned device, unsigned n, const CallFault& fault)
    {
        rack_.InjectFault(device, n, fault);
        rack_.InjectFault(device, 2 * n, fault);
    }

    BoardRack& rack_ = rack::TheRack();
    WindowUnderTest window_;
};

// A slot of the simulated device library's rack, which lists its board at the slot's index.
class SlotOnRack : public RoadBoard {
public:
    SlotOnRack(BoardRack& boards, unsigned index) : boards_(boards), index_(index) {}

    void Plug(const BoardRecipe& recipe) override { boards_.Plug(index_, recipe); }
    void Replug() override { boards_.Replug(index_); }
    std::vector<std::uint8_t> Eeprom() override { return boards_.Eeprom(index_); }
    sim::UsbIds Ids() override { return boards_.Board(index_).Ids(); }
    unsigned ListedAt() const override { return index_; }
    std::shared_ptr<Backend> BoardBackend() const override { return std::make_shared<qorvel_sim::SimBackend>(); }

private:
    BoardRack& boards_;
    unsigned index_;
};

class RoadOfAnUpdate : public UpdateOnSimulator, public testing::WithParamInterface<UpdateRoadCase> {};

TEST_P(RoadOfAnUpdate, BoardComesBackWithTheNewIdentityAndLeavesTheList)
{
    SlotOnRack slot(rack_, 3);
    RunUpdateRoadCase(GetParam(), slot, window_);
}

INSTANTIATE_TEST_SUITE_P(Boards, RoadOfAnUpdate, testing::ValuesIn(UpdateRoadCases()), UpdateRoadCaseName);

// Whatever such a board reports, the window writes nothing unasked.
class RefusedRoad : public UpdateOnSimulator, public testing::WithParamInterface<RefusedRoadCase> {};

TEST_P(RefusedRoad, BoardWhoseEepromHoldsNoKv4810HeaderIsNotWritten)
{
    SlotOnRack slot(rack_, 3);
    RunRefusedRoadCase(GetParam(), slot, window_);
}

INSTANTIATE_TEST_SUITE_P(Boards, RefusedRoad, testing::ValuesIn(RefusedRoadCases()), RefusedRoadCaseName);

struct FaultCase {
    const char* Name;
    unsigned Call; // call of each attempt that the fault hits
    CallFault Fault;
    QString Text;
    bool HeaderWritten; // the firmware wrote the new header before the fault showed
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.Name;
}

using Kind = CallFault::FaultKind;
const FaultCase kFaults[] = {
    {"LoadHold", 1, {Kind::FailWithStatus, 9}, "Error 9 on Vend_Ax", false},
    {"LoadChunk", kLoadWrites / 3, {Kind::FailWithStatus, 7}, "Error 7 on Vend_Ax", false},
    {"LoadRelease", kLoadWrites, {Kind::FailWithStatus, 1}, "Error 1 on Vend_Ax", false},
    {"HeaderWrite", kHeaderWrite, {Kind::FailWithStatus, 9}, "Error 9 on write", false},
    {"ReadBack", kReadBack, {Kind::FailWithStatus, 7}, "Error 7 on readback", true},
    {"Mismatch", kReadBack, {Kind::GarbleData}, "ID mismatch on readback", true},
    {"ShortReadBack", kReadBack, {Kind::ShortTransfer, 0, 5}, "ID mismatch on readback", true},
};

class FaultInAnUpdate : public UpdateOnSimulator, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultInAnUpdate, ShowsTheErrorUnderRedAndLeavesAFixableBoard)
{
    const FaultCase& c = GetParam();
    rack_.Plug(5, rack::presets::OldStyle());
    TForm1& f = Open();
    const auto before = HeaderOf(rack_, 5);
    FaultBothAttempts(5, c.Call, c.Fault);

    ClickUpdate();

    EXPECT_EQ(f.BlurbMemo->toPlainText(), c.Text + kGuidance);
    EXPECT_EQ(ShownLight(f), Light::Red);
    EXPECT_TRUE(f.ScanTime->isActive());
    const auto after = HeaderOf(rack_, 5);
    const bool loaded = c.Call > kLoadWrites;
    // The wipe reaches the EEPROM only through a running firmware; it touches byte 0 alone.
    EXPECT_EQ(after[BOOT_MARKER_OFFSET], loaded ? BOOT_MARKER_BLANK : before[BOOT_MARKER_OFFSET]);
    const auto& expectedRest = c.HeaderWritten ? kNewHeader : before;
    EXPECT_TRUE(std::equal(after.begin() + 1, after.end(), expectedRest.begin() + 1));

    // Whatever the fault, the board is still one the program lists and can fix.
    rack_.Replug(5);
    f.ScanTimeTimer();
    ASSERT_EQ(DeviceButtons.size(), 1u);
    ClickUpdate();
    EXPECT_EQ(f.BlurbMemo->toPlainText(), kUpdated);
    EXPECT_EQ(HeaderOf(rack_, 5), kNewHeader);
}

INSTANTIATE_TEST_SUITE_P(Stages, FaultInAnUpdate, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UpdateOnSimulator, FailureOfTheFirstAttemptOnlyIsRetried)
{
    rack_.Plug(7, rack::presets::OldStyle(sim::k24C64));
    TForm1& f = Open();
    rack_.InjectFault(7, kHeaderWrite, {Kind::FailWithStatus, 9});

    ClickUpdate();

    EXPECT_EQ(f.BlurbMemo->toPlainText(), kUpdated);
    EXPECT_EQ(ShownLight(f), Light::Green);
    EXPECT_EQ(HeaderOf(rack_, 7), kNewHeader);
}

TEST_F(UpdateOnSimulator, BoardUnpluggedMidUpdateGivesAnErrorAndScanningGoesOn)
{
    rack_.Plug(2, rack::presets::OldStyle());
    rack_.Plug(4, rack::presets::OldStyle());
    TForm1& f = Open();
    rack_.InjectFault(2, kLoadWrites / 2, {Kind::Unplug}); // in the middle of the load

    ClickUpdate();

    EXPECT_EQ(f.BlurbMemo->toPlainText(), QStringLiteral("Error 4 on Vend_Ax") + kGuidance);
    EXPECT_EQ(ShownLight(f), Light::Red);
    EXPECT_TRUE(f.ScanTime->isActive());
    EXPECT_EQ(DeviceCaptions(), QStringList{"Old @&4"});

    rack_.Replug(2);
    f.ScanTimeTimer();
    EXPECT_EQ(DeviceCaptions(), (QStringList{"Old @&2", "Old @&4"}));
}

} // namespace
