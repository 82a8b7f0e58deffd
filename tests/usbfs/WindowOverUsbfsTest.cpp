// SPDX-License-Identifier: MIT
// The window on boards reached through libusb and usbfs: a click on Update loads our helper
// firmware into the controller's RAM, the firmware runs on the simulated core and rewrites the
// EEPROM, and a replug brings the board back under the new identity (the boards of
// UpdateRoadCases.h). A board pulled in the middle of an update shows as error 4 and the scan
// goes on.
#include "UsbfsTest.h"

#include "BoardIds.h"
#include "BoardPresets.h"
#include "IDProgram.h"
#include "MainUnit.h"
#include "QORVEL.h"
#include "UpdateRoadCases.h"
#include "UsbBackend.h"
#include "VendAxes.h"
#include "WindowProbe.h"
#include "WindowTexts.h"
#include "WindowUnderTest.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace usbfs {
namespace {

const std::vector<std::uint8_t> kNewHeader(IDHeader.begin(), IDHeader.end());
const QString kGuidance = AsShown(kRetryGuidance);
const QString kUpdated = AsShown(kUpdatedText);

std::vector<std::uint8_t> HeaderOf(BoardOnBus& board)
{
    const std::vector<std::uint8_t> eeprom = board.Eeprom();
    return {eeprom.begin(), eeprom.begin() + BOOT_HEADER_LENGTH};
}

class WindowOverUsbfs : public UsbfsTest {
protected:
    void TearDown() override
    {
        window_.Close();
        UsbfsTest::TearDown();
    }

    TForm1& Open() { return window_.Open(); }
    void ClickUpdate() { window_.ClickUpdate(); }

    WindowUnderTest window_;
};

// A port of the emulated bus. It holds the only board of its test, which libusb lists first.
class PortOnBus : public RoadBoard {
public:
    PortOnBus(EmulatedUsbBus& bus, unsigned port) : bus_(bus), port_(port) {}

    void Plug(const rack::BoardRecipe& recipe) override { bus_.Plug(port_, recipe); }
    void Replug() override { bus_.Replug(port_); }
    std::vector<std::uint8_t> Eeprom() override { return bus_.Board(port_).Eeprom(); }
    sim::UsbIds Ids() override { return bus_.Board(port_).Ids(); }
    unsigned ListedAt() const override { return 0; }
    std::shared_ptr<Backend> BoardBackend() const override { return std::make_shared<qorvel_usb::UsbBackend>(); }

private:
    EmulatedUsbBus& bus_;
    unsigned port_;
};

class UpdateThroughTheWindow : public WindowOverUsbfs, public testing::WithParamInterface<UpdateRoadCase> {};

TEST_P(UpdateThroughTheWindow, BoardComesBackWithTheNewIdentityAndLeavesTheList)
{
    PortOnBus port(bus_, 3);
    RunUpdateRoadCase(GetParam(), port, window_);
    if (HasFatalFailure())
        return;
    // The library still lists it, as a new-style board at its old index.
    EXPECT_EQ(GetDevices(), 1u);
    std::uint32_t productId = 0;
    EXPECT_EQ(QueryDeviceInfo(0, &productId, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(productId, board::kNewProductId);
}

INSTANTIATE_TEST_SUITE_P(Boards, UpdateThroughTheWindow, testing::ValuesIn(UpdateRoadCases()), UpdateRoadCaseName);

// Whatever such a board reports, the window writes nothing unasked.
class RefusedRoad : public WindowOverUsbfs, public testing::WithParamInterface<RefusedRoadCase> {};

TEST_P(RefusedRoad, BoardWhoseEepromHoldsNoKv4810HeaderIsNotWritten)
{
    PortOnBus port(bus_, 3);
    RunRefusedRoadCase(GetParam(), port, window_);
}

INSTANTIATE_TEST_SUITE_P(Boards, RefusedRoad, testing::ValuesIn(RefusedRoadCases()), RefusedRoadCaseName);

TEST_F(WindowOverUsbfs, BoardPulledDuringTheUpdateShowsError4AndScanningGoesOn)
{
    bus_.Plug(2, rack::presets::OldStyle());
    bus_.Plug(4, rack::presets::OldStyle());
    TForm1& f = Open();
    ASSERT_EQ(DeviceCaptions(), (QStringList{"Old @&0", "Old @&1"}));
    // In the middle of the firmware load, whatever the size of the helper firmware.
    bus_.PullAtTransfer(2, static_cast<unsigned>(RAMImage.size() / 2));

    ClickUpdate();

    EXPECT_EQ(f.BlurbMemo->toPlainText(), QStringLiteral("Error 4 on Vend_Ax") + kGuidance);
    EXPECT_EQ(ShownLight(f), Light::Red);
    EXPECT_TRUE(f.ScanTime->isActive());
    bus_.Settle();
    EXPECT_FALSE(bus_.Plugged(2));
    f.ScanTimeTimer();
    EXPECT_EQ(DeviceCaptions(), QStringList{"Old @&1"});

    bus_.Replug(2);
    f.ScanTimeTimer();
    EXPECT_EQ(DeviceCaptions(), (QStringList{"Old @&0", "Old @&1"}));
    ClickUpdate();
    EXPECT_EQ(f.BlurbMemo->toPlainText(), kUpdated);
    EXPECT_EQ(HeaderOf(bus_.Board(2)), kNewHeader);
}

} // namespace
} // namespace usbfs
