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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const UpdateRoadCase kCases[] = {
    {"OldStyle", [](const auto&) { return rack::presets::oldStyle(); }, "Old"},
    {"OldStyleTwoByteEeprom", [](const auto&) { return rack::presets::oldStyle(sim::k24C64); }, "Old"},
    {"OldStyleWithHelperRunning", [](const auto& helper) { return rack::presets::oldStyleWithHelper(helper); }, "Old"},
    {"CorruptErasedHeader", [](const auto& helper) { return rack::presets::corruptErasedHeader(helper); }, "???"},
    {"CorruptErasedTwoByteEeprom",
     [](const auto& helper) { return rack::presets::corruptErasedHeader(helper, sim::k24C64); }, "???"},
    // What a failed update leaves: came up as the bare controller, the old IDs behind a wiped marker.
    {"WipedBareController", [](const auto&) { return rack::presets::corruptWipedHeader(); }, "???"},
    {"NewStyleRewrittenOnPurpose", [](const auto& helper) { return rack::presets::newStyleNotReplugged(helper); },
     "New"},
};

std::vector<std::uint8_t> headerOf(RoadBoard& board)
{
    const std::vector<std::uint8_t> eeprom = board.eeprom();
    return {eeprom.begin(), eeprom.begin() + BOOT_HEADER_LENGTH};
}

} // namespace

std::span<const UpdateRoadCase> UpdateRoadCases()
{
    return kCases;
}

void RunUpdateRoadCase(const UpdateRoadCase& c, RoadBoard& board, WindowUnderTest& window)
{
    board.plug(c.make(rack::HelperFirmware()));
    TForm1& f = window.open();
    ASSERT_EQ(DeviceCaptions(), QStringList{QStringLiteral("%1 @&%2").arg(c.shownAs).arg(board.listedAt())});

    window.clickUpdate();

    EXPECT_EQ(f.BlurbMemo->toPlainText(), AsShown(kUpdatedText));
    EXPECT_EQ(ShownLight(f), Light::Green);
    // Only firmware running on the core reaches the EEPROM.
    EXPECT_EQ(headerOf(board), std::vector<std::uint8_t>(IDHeader.begin(), IDHeader.end()));
    EXPECT_TRUE(f.ScanTime->isActive());

    board.replug();
    EXPECT_EQ(board.ids().vendorId, board::kNewVendorId);
    EXPECT_EQ(board.ids().productId, board::kNewProductId);
    f.ScanTimeTimer();
    EXPECT_TRUE(DeviceCaptions().isEmpty());
    EXPECT_EQ(f.DetectLabel->text(), QStringLiteral("None Detected"));
    EXPECT_EQ(ShownLight(f), Light::Red);
    EXPECT_EQ(f.BlurbMemo->toPlainText(), QStringLiteral("No old-style KV-4810 detected."));
    EXPECT_FALSE(f.UpdateButton->isEnabled());
}
