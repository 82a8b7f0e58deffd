// SPDX-License-Identifier: MIT
// The rack window on a rack of its own: what its table shows and what its buttons do to
// the boards.
#include "RackWindow.h"
#include "BoardKinds.h"
#include "BoardRack.h"
#include "DeviceStatus.h"
#include "HelperFirmware.h"
#include "SimulatedRack.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace {

using rack::BoardRack;

const sim::FirmwareImage& Helper()
{
    static const sim::FirmwareImage firmware = rack::HelperFirmware();
    return firmware;
}

class RackWindowTest : public testing::Test {
protected:
    QString Cell(int index, RackWindow::Column column) const { return Table()->item(index, column)->text(); }
    QTableWidget* Table() const { return window_->findChild<QTableWidget*>(QStringLiteral("SlotTable")); }
    QPushButton* Button(const char* name) const { return window_->findChild<QPushButton*>(QString::fromLatin1(name)); }
    void Click(const char* name) const { QTest::mouseClick(Button(name), Qt::LeftButton); }
    void Select(int index) const { Table()->selectRow(index); }
    void Choose(const char* box, int choice) const
    {
        window_->findChild<QComboBox*>(QString::fromLatin1(box))->setCurrentIndex(choice);
    }

    BoardRack rack_;
    std::unique_ptr<RackWindow> window_ = std::make_unique<RackWindow>(rack_, Helper());
};

TEST_F(RackWindowTest, ListsEveryIndexWithTheStartingBoards)
{
    rack::PlugBoards(rack::ParseRackSetting(rack::kDefaultRack), rack_, Helper());
    window_->RefreshSlots();

    ASSERT_EQ(Table()->rowCount(), 32);
    EXPECT_EQ(Cell(0, RackWindow::kBoardColumn), QStringLiteral("old-style, 24C02"));
    EXPECT_EQ(Cell(2, RackWindow::kBoardColumn), QStringLiteral("new-style, not replugged, 24C02"));
    EXPECT_EQ(Cell(5, RackWindow::kBoardColumn), QStringLiteral("corrupted: EEPROM unread, 24C02"));
    for (int index : {0, 2, 5}) {
        EXPECT_EQ(Cell(index, RackWindow::kIdsColumn), QStringLiteral("0547:5107")) << index;
        EXPECT_EQ(Cell(index, RackWindow::kStateColumn), QStringLiteral("plugged")) << index;
    }
    for (int index : {1, 3, 4, 31}) {
        EXPECT_EQ(Cell(index, RackWindow::kIndexColumn), QString::number(index));
        EXPECT_EQ(Cell(index, RackWindow::kBoardColumn), QString()) << index;
        EXPECT_EQ(Cell(index, RackWindow::kStateColumn), QStringLiteral("empty")) << index;
    }
}

TEST_F(RackWindowTest, FollowsChangesMadeOutsideTheWindow)
{
    rack_.Plug(9, rack::presets::AlreadyNew());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Cell(9, RackWindow::kIdsColumn) == QStringLiteral("2E61:D107"); },
                                static_cast<int>(4 * RackWindow::kRefreshPeriod.count())));
}

TEST_F(RackWindowTest, BoardActionsNeedABoardAtTheSelectedIndex)
{
    rack_.Plug(3, rack::presets::OldStyle());
    window_->RefreshSlots();
    for (const auto& [index, occupied] : {std::pair{2, false}, std::pair{3, true}}) {
        Select(index);
        EXPECT_TRUE(Button("PlugButton")->isEnabled()) << index;
        for (const char* action : {"UnplugButton", "ReplugButton", "FailButton"})
            EXPECT_EQ(Button(action)->isEnabled(), occupied) << action << " at " << index;
    }
}

TEST_F(RackWindowTest, UnplugAndReplugPowerCycleTheBoard)
{
    rack_.Plug(4, rack::presets::OldStyle(sim::k24C64));
    window_->RefreshSlots();
    Select(4);

    Click("UnplugButton");
    EXPECT_FALSE(rack_.Present(4));
    EXPECT_EQ(Cell(4, RackWindow::kStateColumn), QStringLiteral("unplugged"));

    // What the program writes while the board is up shows only after the power cycle.
    const std::vector<std::uint8_t> newHeader = sim::BootHeader(rack::kNewVendorId, rack::kNewProductId);
    rack_.WriteEeprom(4, 0, newHeader);
    Click("ReplugButton");
    EXPECT_TRUE(rack_.Present(4));
    EXPECT_EQ(Cell(4, RackWindow::kStateColumn), QStringLiteral("plugged"));
    EXPECT_EQ(Cell(4, RackWindow::kIdsColumn), QStringLiteral("2E61:D107"));
    EXPECT_EQ(rack_.Board(4).PowerUps(), 2u);
}

// The board column follows what the program made of a board: written, it holds the new ID until
// its replug; replugged, it is updated; wiped, it comes up bare. Each names what it was plugged as.
TEST_F(RackWindowTest, BoardColumnSaysWhatTheBoardIsNow)
{
    rack_.Plug(4, rack::presets::OldStyle());
    rack_.Plug(5, rack::presets::OldStyle());
    rack_.Plug(6, rack::presets::NewStyleNotReplugged(Helper()));
    window_->RefreshSlots();
    ASSERT_EQ(Cell(4, RackWindow::kBoardColumn), QStringLiteral("old-style, 24C02"));

    rack_.WriteEeprom(4, 0, sim::BootHeader(rack::kNewVendorId, rack::kNewProductId));
    rack_.WriteEeprom(5, 0, std::vector<std::uint8_t>{0x00});
    window_->RefreshSlots();
    EXPECT_EQ(Cell(4, RackWindow::kBoardColumn),
              QStringLiteral("new-style, not replugged (plugged as old-style, 24C02)"));
    EXPECT_EQ(Cell(5, RackWindow::kBoardColumn),
              QStringLiteral("corrupted: header wiped (plugged as old-style, 24C02)"));
    EXPECT_EQ(Cell(6, RackWindow::kBoardColumn), QStringLiteral("new-style, not replugged, 24C02")) << "unchanged";

    for (const int index : {4, 5}) {
        Select(index);
        Click("ReplugButton");
    }
    EXPECT_EQ(Cell(4, RackWindow::kBoardColumn),
              QStringLiteral("updated: came up with the new ID (plugged as old-style, 24C02)"));
    EXPECT_EQ(Cell(5, RackWindow::kIdsColumn), QStringLiteral("04B4:8613"));
    EXPECT_EQ(Cell(5, RackWindow::kBoardColumn),
              QStringLiteral("corrupted: header wiped (plugged as old-style, 24C02)"));

    // Plugged afresh, a board is what it was plugged as.
    Select(4);
    Click("PlugButton");
    EXPECT_EQ(Cell(4, RackWindow::kBoardColumn), QStringLiteral("old-style, 24C02"));
}

// The scans only read, so the fault waits for the writes of an update; pressed twice, it fails the
// next two writes, the first of each of the update's two attempts.
TEST_F(RackWindowTest, FailNextRequestFailsOneMoreWriteToThatBoardEachPress)
{
    rack_.Plug(6, rack::presets::OldStyle());
    rack_.Plug(7, rack::presets::OldStyle());
    window_->RefreshSlots();
    Select(6);

    Click("FailButton");
    Click("FailButton");

    EXPECT_FALSE(rack_.TakeCall(7, true).has_value());
    EXPECT_FALSE(rack_.TakeCall(6).has_value()) << "a read is not failed";
    for (int write = 0; write < 2; ++write) {
        const std::optional<rack::CallFault> fault = rack_.TakeCall(6, true);
        ASSERT_TRUE(fault.has_value()) << write;
        EXPECT_EQ(fault->Kind, rack::CallFault::FaultKind::FailWithStatus);
        EXPECT_EQ(fault->Status, std::uint32_t{kStatusIoError});
    }
    EXPECT_FALSE(rack_.TakeCall(6, true).has_value());
}

struct PlugCase {
    const char* Preset;
    const char* Name;
    const char* Ids;
    bool ShowsPart;
};

void PrintTo(const PlugCase& c, std::ostream* os)
{
    *os << c.Preset;
}

const PlugCase kPlugCases[] = {
    {"Old-style", "old-style", "0547:5107", true},
    {"New-style, not yet replugged", "new-style, not replugged", "0547:5107", true},
    {"Corrupted (EEPROM unread)", "corrupted: EEPROM unread", "0547:5107", true},
    {"Corrupted (header erased)", "corrupted: header erased", "0547:5107", true},
    {"Corrupted (EEPROM silent)", "corrupted: EEPROM silent", "0547:5107", true},
    {"Bare controller, header of zeros", "corrupted: header zeroed", "04B4:8613", true},
    {"Corrupted (header wiped)", "corrupted: header wiped", "04B4:8613", true},
    {"Corrupted (other IDs)", "corrupted: other IDs", "0547:5107", true},
    {"Already new", "already new", "2E61:D107", true},
    {"Foreign device", "foreign", "1209:0001", false},
    {"Other product, bare, blank EEPROM", "bare FX2, blank EEPROM", "04B4:8613", true},
    {"Other product, bare, own header", "bare FX2, foreign header", "04B4:8613", true},
    {"Other product, bare, no EEPROM", "bare FX2, no EEPROM", "04B4:8613", false},
    {"Other product reporting 0x5107, firmware boot", "other product, firmware boot", "1209:5107", true},
};

class PlugTest : public RackWindowTest, public testing::WithParamInterface<std::tuple<PlugCase, std::size_t>> {};

TEST_P(PlugTest, PlugsTheChosenBoardWithTheChosenEeprom)
{
    const auto& [expected, partChoice] = GetParam();
    const sim::EepromPart& part = rack::EepromParts()[partChoice];
    const auto kinds = rack::BoardKinds();
    const auto presetChoice =
        std::find_if(kinds.begin(), kinds.end(),
                     [&preset = expected.Preset](const rack::BoardKind& k) { return k.Label == preset; }) -
        kinds.begin();
    ASSERT_LT(presetChoice, std::ssize(kinds));
    rack_.Plug(11, rack::presets::AlreadyNew()); // replaced by the plug
    window_->RefreshSlots();

    Select(11);
    Choose("PresetChoice", static_cast<int>(presetChoice));
    Choose("EepromChoice", static_cast<int>(partChoice));
    Click("PlugButton");

    ASSERT_TRUE(rack_.Present(11));
    EXPECT_EQ(rack_.Name(11), expected.Name);
    QString label = QString::fromLatin1(expected.Name);
    if (expected.ShowsPart) {
        EXPECT_EQ(rack_.Board(11).Settings().Eeprom->Name, part.Name);
        label += QStringLiteral(", ") + QString::fromLatin1(part.Name.data(), static_cast<qsizetype>(part.Name.size()));
    }
    EXPECT_EQ(Cell(11, RackWindow::kBoardColumn), label);
    EXPECT_EQ(Cell(11, RackWindow::kIdsColumn), QString::fromLatin1(expected.Ids));
    EXPECT_EQ(rack_.Board(11).PowerUps(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryPresetAndPart, PlugTest,
                         testing::Combine(testing::ValuesIn(kPlugCases),
                                          testing::Values(std::size_t{0}, std::size_t{1})));

TEST(RackPresets, OfferEveryPresetOnce)
{
    ASSERT_EQ(rack::BoardKinds().size(), std::size(kPlugCases));
    for (std::size_t n = 0; n < rack::BoardKinds().size(); ++n)
        EXPECT_EQ(rack::BoardKinds()[n].Label, kPlugCases[n].Preset);
}

} // namespace
