// SPDX-License-Identifier: MIT
#include "UpdateRoadCases.h"

#include "BoardIds.h"
#include "HelperFirmware.h"
#include "IDProgram.h"
#include "MainUnit.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const UpdateRoadCase kCases[] = {
    {"OldStyle", [](const auto&) { return rack::presets::OldStyle(); }, "Old"},
    {"OldStyleTwoByteEeprom", [](const auto&) { return rack::presets::OldStyle(sim::k24C64); }, "Old"},
    {"OldStyleWithHelperRunning", [](const auto& helper) { return rack::presets::OldStyleWithHelper(helper); }, "Old"},
    // What a failed update leaves: came up as the bare controller, the old IDs behind a wiped marker.
    {"WipedBareController", [](const auto&) { return rack::presets::CorruptWipedHeader(); }, "???"},
    {"NewStyleRewrittenOnPurpose", [](const auto& helper) { return rack::presets::NewStyleNotReplugged(helper); },
     "New"},
};

// An old-style board whose EEPROM now holds another vendor's header with the old product ID.
rack::BoardRecipe OtherVendorsHeader(const sim::FirmwareImage& helper)
{
    rack::BoardRecipe recipe = rack::presets::OldStyleWithHelper(helper);
    recipe.EepromAfterPowerUp = sim::BootHeader(0x1209, board::kOldProductId);
    return recipe;
}

const RefusedRoadCase kRefusedCases[] = {
    {"CorruptErasedHeader", [](const auto& helper) { return rack::presets::CorruptErasedHeader(helper); }, "???",
     "no boot header (blank)"},
    {"CorruptErasedTwoByteEeprom",
     [](const auto& helper) { return rack::presets::CorruptErasedHeader(helper, sim::k24C64); }, "???",
     "no boot header (blank)"},
    {"CorruptOtherProductId", [](const auto& helper) { return rack::presets::CorruptOtherIds(helper); }, "???",
     "a boot header for 0547:1234 (first byte c0)"},
    {"OtherVendorBootingItsFirmware", [](const auto&) { return rack::presets::OtherFirmwareBoot(0x1209); }, "Old",
     "a boot header for 1209:5107 from which the board loads its own firmware (first byte c2)"},
    {"OtherVendorsHeaderBehindOldProductId", OtherVendorsHeader, "Old",
     "a boot header for 1209:5107 (first byte c0), not the identity the board came up with (0547:5107)"},
    {"BareWithOtherVendorsNewProductId",
     [](const auto&) { return rack::presets::BareForeignHeader(0x1209, board::kNewProductId); }, "Old",
     "a boot header for 1209:d107 (first byte 00)"},
};

std::vector<std::uint8_t> HeaderOf(RoadBoard& board)
{
    const std::vector<std::uint8_t> eeprom = board.Eeprom();
    return {eeprom.begin(), eeprom.begin() + BOOT_HEADER_LENGTH};
}

} // namespace

std::span<const UpdateRoadCase> UpdateRoadCases()
{
    return kCases;
}

std::span<const RefusedRoadCase> RefusedRoadCases()
{
    return kRefusedCases;
}

void RunUpdateRoadCase(const UpdateRoadCase& c, RoadBoard& board, WindowUnderTest& window)
{
    board.Plug(c.Make(rack::HelperFirmware()));
    TForm1& f = window.Open({.Backend = board.BoardBackend()});
    ASSERT_EQ(DeviceCaptions(), QStringList{QStringLiteral("%1 @&%2").arg(c.ShownAs).arg(board.ListedAt())});

    window.ClickUpdate();

    EXPECT_EQ(f.BlurbMemo->toPlainText(), AsShown(kUpdatedText));
    EXPECT_EQ(ShownLight(f), Light::Green);
    // Only firmware running on the core reaches the EEPROM.
    EXPECT_EQ(HeaderOf(board), std::vector<std::uint8_t>(IDHeader.begin(), IDHeader.end()));
    EXPECT_TRUE(f.ScanTime->isActive());

    board.Replug();
    EXPECT_EQ(board.Ids().VendorId, board::kNewVendorId);
    EXPECT_EQ(board.Ids().ProductId, board::kNewProductId);
    f.ScanTimeTimer();
    EXPECT_TRUE(DeviceCaptions().isEmpty());
    EXPECT_EQ(f.DetectLabel->text(), QStringLiteral("None Detected"));
    EXPECT_EQ(ShownLight(f), Light::Red);
    EXPECT_EQ(f.BlurbMemo->toPlainText(), QStringLiteral("No old-style KV-4810 detected."));
    EXPECT_FALSE(f.UpdateButton->isEnabled());
}

void RunRefusedRoadCase(const RefusedRoadCase& c, RoadBoard& board, WindowUnderTest& window)
{
    board.Plug(c.Make(rack::HelperFirmware()));
    const std::vector<std::uint8_t> before = board.Eeprom();
    TForm1& f = window.Open({.Backend = board.BoardBackend()});
    ASSERT_EQ(DeviceCaptions(), QStringList{QStringLiteral("%1 @&%2").arg(c.ShownAs).arg(board.ListedAt())});

    const QuestionAnswerer no(Answer::No);
    window.ClickUpdate();

    EXPECT_EQ(f.BlurbMemo->toPlainText(), AsShown(window::NotWrittenText(c.Holds).c_str()));
    EXPECT_EQ(ShownLight(f), Light::Red);
    ASSERT_EQ(no.Asked.size(), 1u) << "the window asks once whether it is a KV-4810";
    EXPECT_TRUE(no.Asked[0].Text.contains(QString::fromLatin1(c.Holds))) << no.Asked[0].Text.toStdString();
    EXPECT_EQ(board.Eeprom(), before) << "nothing written, no wipe";
    const auto* notice = f.findChild<QMessageBox*>(QStringLiteral("NoticeBox"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(QString::fromLatin1(c.Holds))) << notice->text().toStdString();
}
