// SPDX-License-Identifier: MIT
// The window on boards reached through libusb and usbfs: a click on Update loads our helper
// firmware over request 0xA0, the firmware runs on the simulated core and rewrites the EEPROM,
// and a replug brings the board back under the new identity. A board pulled in the middle of
// an update shows as error 4 and the scan goes on.
#include "UsbfsTest.h"

#include "BoardPresets.h"
#include "BoardPresets.h"
#include "HelperFirmware.h"
#include "IDProgram.h"
#include "MainUnit.h"
#include "QORVEL.h"
#include "VendAxes.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

namespace usbfs {
namespace {

const std::vector<std::uint8_t> kNewHeader(IDHeader.begin(), IDHeader.end());
const QString kGuidance = AsShown(kRetryGuidance);
const QString kUpdated = AsShown(kUpdatedText);

std::vector<std::uint8_t> headerOf(BoardOnBus& board)
{
    const std::vector<std::uint8_t> eeprom = board.eeprom();
    return {eeprom.begin(), eeprom.begin() + 8};
}

class WindowOverUsbfs : public UsbfsTest {
protected:
    void TearDown() override
    {
        window.close();
        UsbfsTest::TearDown();
    }

    TForm1& open() { return window.open(); }
    void clickUpdate() { window.clickUpdate(); }

    WindowUnderTest window;
};

struct UpdateCase {
    const char* name;
    std::function<rack::BoardRecipe(const sim::FirmwareImage&)> make;
    QString caption;
};

void PrintTo(const UpdateCase& c, std::ostream* os)
{
    *os << c.name;
}

const UpdateCase kUpdates[] = {
    {"OldStyle", [](const auto&) { return rack::presets::oldStyle(); }, "Old @&0"},
    {"OldStyleTwoByteEeprom", [](const auto&) { return rack::presets::oldStyle(sim::k24C64); }, "Old @&0"},
    // What a wipe leaves: the old header with its first byte cleared.
    {"CorruptBareController", [](const auto&) { return rack::presets::corruptWipedHeader(); }, "??? @&0"},
};

class UpdateThroughTheWindow : public WindowOverUsbfs, public testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateThroughTheWindow, BoardComesBackWithTheNewIdentityAndLeavesTheList)
{
    const UpdateCase& c = GetParam();
    bus.plug(3, c.make(rack::HelperFirmware()));
    TForm1& f = open();
    ASSERT_EQ(DeviceCaptions(), QStringList{c.caption});

    clickUpdate();

    EXPECT_EQ(f.BlurbMemo->toPlainText(), kUpdated);
    EXPECT_EQ(ShownLight(f), Light::Green);
    // Only firmware running on the core reaches the EEPROM.
    EXPECT_EQ(headerOf(bus.board(3)), kNewHeader);

    bus.replug(3);
    EXPECT_EQ(bus.board(3).ids().vendorId, 0x2E61);
    EXPECT_EQ(bus.board(3).ids().productId, 0xD107);
    f.ScanTimeTimer();
    EXPECT_TRUE(DeviceCaptions().isEmpty());
    EXPECT_EQ(f.DetectLabel->text(), QStringLiteral("None Detected"));
    EXPECT_EQ(ShownLight(f), Light::Red);
    EXPECT_FALSE(f.UpdateButton->isEnabled());
    // The library still lists it, as a new-style board at its old index.
    EXPECT_EQ(GetDevices(), 1u);
    std::uint32_t productId = 0;
    EXPECT_EQ(QueryDeviceInfo(0, &productId, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(productId, 0xD107u);
}

INSTANTIATE_TEST_SUITE_P(Boards, UpdateThroughTheWindow, testing::ValuesIn(kUpdates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowOverUsbfs, BoardPulledDuringTheUpdateShowsError4AndScanningGoesOn)
{
    bus.plug(2, rack::presets::oldStyle());
    bus.plug(4, rack::presets::oldStyle());
    TForm1& f = open();
    ASSERT_EQ(DeviceCaptions(), (QStringList{"Old @&0", "Old @&1"}));
    // In the middle of the firmware load, whatever the size of the image.
    bus.pullAtTransfer(2, static_cast<unsigned>(RAMImage.size() / 2));

    clickUpdate();

    EXPECT_EQ(f.BlurbMemo->toPlainText(), QStringLiteral("Error 4 on Vend_Ax") + kGuidance);
    EXPECT_EQ(ShownLight(f), Light::Red);
    EXPECT_TRUE(f.ScanTime->isActive());
    bus.settle();
    EXPECT_FALSE(bus.plugged(2));
    f.ScanTimeTimer();
    EXPECT_EQ(DeviceCaptions(), QStringList{"Old @&1"});

    bus.replug(2);
    f.ScanTimeTimer();
    EXPECT_EQ(DeviceCaptions(), (QStringList{"Old @&0", "Old @&1"}));
    clickUpdate();
    EXPECT_EQ(f.BlurbMemo->toPlainText(), kUpdated);
    EXPECT_EQ(headerOf(bus.board(2)), kNewHeader);
}

} // namespace
} // namespace usbfs
