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

const sim::FirmwareImage& helper()
{
    static const sim::FirmwareImage firmware = rack::HelperFirmware();
    return firmware;
}

class RackWindowTest : public testing::Test {
protected:
    QString cell(int index, RackWindow::Column column) const { return table()->item(index, column)->text(); }
    QTableWidget* table() const { return window->findChild<QTableWidget*>(QStringLiteral("SlotTable")); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    void select(int index) const { table()->selectRow(index); }
    void choose(const char* box, int choice) const
    {
        window->findChild<QComboBox*>(QString::fromLatin1(box))->setCurrentIndex(choice);
    }

    BoardRack rack;
    std::unique_ptr<RackWindow> window = std::make_unique<RackWindow>(rack, helper());
};

TEST_F(RackWindowTest, ListsEveryIndexWithTheStartingBoards)
{
    rack::PlugBoards(rack::ParseRackSetting(rack::kDefaultRack), rack, helper());
    window->refreshSlots();

    ASSERT_EQ(table()->rowCount(), 32);
    EXPECT_EQ(cell(0, RackWindow::BoardColumn), QStringLiteral("old-style, 24C02"));
    EXPECT_EQ(cell(2, RackWindow::BoardColumn), QStringLiteral("new-style, not replugged, 24C02"));
    EXPECT_EQ(cell(5, RackWindow::BoardColumn), QStringLiteral("corrupted: EEPROM unread, 24C02"));
    for (int index : {0, 2, 5}) {
        EXPECT_EQ(cell(index, RackWindow::IdsColumn), QStringLiteral("0547:5107")) << index;
        EXPECT_EQ(cell(index, RackWindow::StateColumn), QStringLiteral("plugged")) << index;
    }
    for (int index : {1, 3, 4, 31}) {
        EXPECT_EQ(cell(index, RackWindow::IndexColumn), QString::number(index));
        EXPECT_EQ(cell(index, RackWindow::BoardColumn), QString()) << index;
        EXPECT_EQ(cell(index, RackWindow::StateColumn), QStringLiteral("empty")) << index;
    }
}

TEST_F(RackWindowTest, FollowsChangesMadeOutsideTheWindow)
{
    rack.plug(9, rack::presets::alreadyNew());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(9, RackWindow::IdsColumn) == QStringLiteral("2E61:D107"); },
                                static_cast<int>(4 * RackWindow::kRefreshPeriod.count())));
}

TEST_F(RackWindowTest, BoardActionsNeedABoardAtTheSelectedIndex)
{
    rack.plug(3, rack::presets::oldStyle());
    window->refreshSlots();
    for (const auto& [index, occupied] : {std::pair{2, false}, std::pair{3, true}}) {
        select(index);
        EXPECT_TRUE(button("PlugButton")->isEnabled()) << index;
        for (const char* action : {"UnplugButton", "ReplugButton", "FailButton"})
            EXPECT_EQ(button(action)->isEnabled(), occupied) << action << " at " << index;
    }
}

TEST_F(RackWindowTest, UnplugAndReplugPowerCycleTheBoard)
{
    rack.plug(4, rack::presets::oldStyle(sim::k24C64));
    window->refreshSlots();
    select(4);

    click("UnplugButton");
    EXPECT_FALSE(rack.present(4));
    EXPECT_EQ(cell(4, RackWindow::StateColumn), QStringLiteral("unplugged"));

    // What the program writes while the board is up shows only after the power cycle.
    const std::vector<std::uint8_t> newHeader = sim::bootHeader(rack::kNewVendorId, rack::kNewProductId);
    rack.writeEeprom(4, 0, newHeader);
    click("ReplugButton");
    EXPECT_TRUE(rack.present(4));
    EXPECT_EQ(cell(4, RackWindow::StateColumn), QStringLiteral("plugged"));
    EXPECT_EQ(cell(4, RackWindow::IdsColumn), QStringLiteral("2E61:D107"));
    EXPECT_EQ(rack.board(4).powerUps(), 2u);
}

// The board column follows what the program made of a board: written, it holds the new ID until
// its replug; replugged, it is updated; wiped, it comes up bare. Each names what it was plugged as.
TEST_F(RackWindowTest, BoardColumnSaysWhatTheBoardIsNow)
{
    rack.plug(4, rack::presets::oldStyle());
    rack.plug(5, rack::presets::oldStyle());
    rack.plug(6, rack::presets::newStyleNotReplugged(helper()));
    window->refreshSlots();
    ASSERT_EQ(cell(4, RackWindow::BoardColumn), QStringLiteral("old-style, 24C02"));

    rack.writeEeprom(4, 0, sim::bootHeader(rack::kNewVendorId, rack::kNewProductId));
    rack.writeEeprom(5, 0, std::vector<std::uint8_t>{0x00});
    window->refreshSlots();
    EXPECT_EQ(cell(4, RackWindow::BoardColumn),
              QStringLiteral("new-style, not replugged (plugged as old-style, 24C02)"));
    EXPECT_EQ(cell(5, RackWindow::BoardColumn),
              QStringLiteral("corrupted: header wiped (plugged as old-style, 24C02)"));
    EXPECT_EQ(cell(6, RackWindow::BoardColumn), QStringLiteral("new-style, not replugged, 24C02")) << "unchanged";

    for (const int index : {4, 5}) {
        select(index);
        click("ReplugButton");
    }
    EXPECT_EQ(cell(4, RackWindow::BoardColumn),
              QStringLiteral("updated: came up with the new ID (plugged as old-style, 24C02)"));
    EXPECT_EQ(cell(5, RackWindow::IdsColumn), QStringLiteral("04B4:8613"));
    EXPECT_EQ(cell(5, RackWindow::BoardColumn),
              QStringLiteral("corrupted: header wiped (plugged as old-style, 24C02)"));

    // Plugged afresh, a board is what it was plugged as.
    select(4);
    click("PlugButton");
    EXPECT_EQ(cell(4, RackWindow::BoardColumn), QStringLiteral("old-style, 24C02"));
}

// The scans only read, so the fault waits for the writes of an update; pressed twice, it fails the
// next two writes, the first of each of the update's two attempts.
TEST_F(RackWindowTest, FailNextRequestFailsOneMoreWriteToThatBoardEachPress)
{
    rack.plug(6, rack::presets::oldStyle());
    rack.plug(7, rack::presets::oldStyle());
    window->refreshSlots();
    select(6);

    click("FailButton");
    click("FailButton");

    EXPECT_FALSE(rack.takeCall(7, true).has_value());
    EXPECT_FALSE(rack.takeCall(6).has_value()) << "a read is not failed";
    for (int write = 0; write < 2; ++write) {
        const std::optional<rack::CallFault> fault = rack.takeCall(6, true);
        ASSERT_TRUE(fault.has_value()) << write;
        EXPECT_EQ(fault->kind, rack::CallFault::Kind::FailWithStatus);
        EXPECT_EQ(fault->status, std::uint32_t{kStatusIoError});
    }
    EXPECT_FALSE(rack.takeCall(6, true).has_value());
}

struct PlugCase {
    const char* preset;
    const char* name;
    const char* ids;
    bool showsPart;
};

void PrintTo(const PlugCase& c, std::ostream* os)
{
    *os << c.preset;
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
                     [&preset = expected.preset](const rack::BoardKind& k) { return k.label == preset; }) -
        kinds.begin();
    ASSERT_LT(presetChoice, std::ssize(kinds));
    rack.plug(11, rack::presets::alreadyNew()); // replaced by the plug
    window->refreshSlots();

    select(11);
    choose("PresetChoice", static_cast<int>(presetChoice));
    choose("EepromChoice", static_cast<int>(partChoice));
    click("PlugButton");

    ASSERT_TRUE(rack.present(11));
    EXPECT_EQ(rack.name(11), expected.name);
    QString label = QString::fromLatin1(expected.name);
    if (expected.showsPart) {
        EXPECT_EQ(rack.board(11).settings().eeprom->name, part.name);
        label += QStringLiteral(", ") + QString::fromLatin1(part.name.data(), static_cast<qsizetype>(part.name.size()));
    }
    EXPECT_EQ(cell(11, RackWindow::BoardColumn), label);
    EXPECT_EQ(cell(11, RackWindow::IdsColumn), QString::fromLatin1(expected.ids));
    EXPECT_EQ(rack.board(11).powerUps(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryPresetAndPart, PlugTest,
                         testing::Combine(testing::ValuesIn(kPlugCases),
                                          testing::Values(std::size_t{0}, std::size_t{1})));

TEST(RackPresets, OfferEveryPresetOnce)
{
    ASSERT_EQ(rack::BoardKinds().size(), std::size(kPlugCases));
    for (std::size_t n = 0; n < rack::BoardKinds().size(); ++n)
        EXPECT_EQ(rack::BoardKinds()[n].label, kPlugCases[n].preset);
}

} // namespace
