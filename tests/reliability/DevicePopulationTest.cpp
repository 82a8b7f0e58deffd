// SPDX-License-Identifier: MIT
// Device populations at the edges of the simulated library: every index in use (and no room
// for a 33rd board), a board that vanishes between GetDevices and its probe, and an index
// that a different board takes after an unplug.
#include "WindowInvariants.h"

#include "DeviceStatus.h"
#include "HelperFirmware.h"
#include "IDProgram.h"
#include "MainUnit.h"
#include "QORVEL.h"
#include "ScanBoards.h"
#include "SimDevices.h"
#include "WindowProbe.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Kind = rack::CallFault::FaultKind;

class DevicePopulation : public testing::Test {
protected:
    void SetUp() override { rack_.RemoveAll(); }
    void TearDown() override { rack_.RemoveAll(); }

    rack::BoardRack& rack_ = rack::TheRack();
    const sim::FirmwareImage helper_ = rack::HelperFirmware();
};

TEST_F(DevicePopulation, AllThirtyTwoIndicesAreListedAndAThirtyThirdBoardHasNone)
{
    for (unsigned device = 0; device < rack::BoardRack::kSlots; ++device)
        rack_.Plug(device, device % 8 == 7 ? rack::presets::CorruptSilentEeprom(helper_) : rack::presets::OldStyle());
    EXPECT_THROW(rack_.Plug(rack::BoardRack::kSlots, rack::presets::OldStyle()), std::out_of_range);
    std::uint32_t productId = 0;
    EXPECT_EQ(QueryDeviceInfo(rack::BoardRack::kSlots, &productId, nullptr, nullptr, nullptr, nullptr),
              kStatusNotFound);

    const BoardMasks masks = ScanBoards();
    EXPECT_EQ(masks.CorruptMask, 0x80808080u);
    EXPECT_EQ(masks.OldMask, ~0x80808080u);

    TForm1 form(Program{});
    EXPECT_EQ(WindowInvariantViolation(form), "");
    ASSERT_EQ(DeviceButtons.size(), 32u);
    EXPECT_EQ(DeviceButtons.back()->text(), QStringLiteral("??? @31"));
    EXPECT_EQ(SelectedIndex, 0);
}

struct Vanishing {
    const char* Name;
    unsigned Call; // of the board's probe: 1 the query, 2 the controller byte, 3 the EEPROM read
};

void PrintTo(const Vanishing& v, std::ostream* os)
{
    *os << v.Name;
}

class VanishingDuringTheProbe : public DevicePopulation, public testing::WithParamInterface<Vanishing> {};

TEST_P(VanishingDuringTheProbe, NeighboursKeepTheirClassAndTheWindowDropsTheBoardNextCycle)
{
    rack_.Plug(2, rack::presets::OldStyle());
    rack_.Plug(9, rack::presets::CorruptErasedHeader(helper_));
    rack_.Plug(20, rack::presets::NewStyleNotReplugged(helper_));
    TForm1 form(Program{});
    rack_.InjectFault(9, GetParam().Call, {Kind::Unplug});

    form.ScanTimeTimer();

    // A board that went between two of its probe's calls may be shown as corrupted for one
    // cycle, never as old- or new-style.
    EXPECT_EQ(LastOldMask, 1u << 2);
    EXPECT_EQ(LastNewMask, 1u << 20);
    EXPECT_EQ(LastCorruptMask & ~(1u << 9), 0u);
    EXPECT_EQ(WindowInvariantViolation(form), "");
    if (LastCorruptMask != 0) {
        form.DeviceButtonClick(DeviceButtons[1]);
        form.UpdateButtonClick();
        EXPECT_EQ(ShownLight(form), Light::Red);
        EXPECT_EQ(WindowInvariantViolation(form), "");
    }

    form.ScanTimeTimer();
    EXPECT_EQ(LastCorruptMask, 0u);
    EXPECT_EQ(DeviceButtons.size(), 2u);
    EXPECT_EQ(WindowInvariantViolation(form), "");
}

INSTANTIATE_TEST_SUITE_P(Calls, VanishingDuringTheProbe,
                         testing::Values(Vanishing{"AtTheQuery", 1}, Vanishing{"AtTheControllerByte", 2},
                                         Vanishing{"AtTheEepromRead", 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DevicePopulation, AnIndexTakenByAnotherBoardOfAnotherClassIsRelisted)
{
    rack_.Plug(3, rack::presets::OldStyle());
    TForm1 form(Program{});
    ASSERT_EQ(DeviceCaptions(), QStringList{"Old @&3"});

    rack_.Unplug(3);
    rack_.Plug(3, rack::presets::CorruptErasedHeader(helper_));
    form.ScanTimeTimer();

    EXPECT_EQ(DeviceCaptions(), QStringList{"??? @&3"});
    EXPECT_EQ(WindowInvariantViolation(form), "");
}

TEST_F(DevicePopulation, AnIndexTakenByAnotherBoardOfTheSameClassIsTheOneUpdated)
{
    rack_.Plug(3, rack::presets::OldStyle());
    TForm1 form(Program{});
    // Swapped between two scans: the masks do not change, so the list is not rebuilt.
    rack_.Unplug(3);
    rack_.Plug(3, rack::presets::OldStyle(sim::k24C64));
    form.ScanTimeTimer();
    ASSERT_EQ(DeviceCaptions(), QStringList{"Old @&3"});

    form.UpdateButtonClick();

    EXPECT_EQ(ShownLight(form), Light::Green);
    const auto eeprom = rack_.Eeprom(3);
    EXPECT_TRUE(std::equal(IDHeader.begin(), IDHeader.end(), eeprom.begin()));
    EXPECT_EQ(rack_.Board(3).Settings().Eeprom->Name, sim::k24C64.Name);
}

} // namespace
