// SPDX-License-Identifier: MIT
// Every kind of board, classified through libusb and usbfs: the same classes as on the
// simulator directly, with the probes served by the simulated controller and our firmware.
#include "UsbfsTest.h"

#include "BoardIds.h"
#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "HelperFirmware.h"
#include "NoDacOverride.h"
#include "QORVEL.h"
#include "QorvelUsb.h"
#include "ScanBoards.h"
#include "UsbBackend.h"

#include <functional>
#include <string>

namespace usbfs {
namespace {

enum class Class { Old, New, Corrupt, Unlisted };

struct BoardCase {
    const char* Name;
    std::function<rack::BoardRecipe(const sim::FirmwareImage&)> Make;
    Class Expected;
};

void PrintTo(const BoardCase& c, std::ostream* os)
{
    *os << c.Name;
}

const BoardCase kBoards[] = {
    {"OldStyle", [](const auto&) { return rack::presets::OldStyle(); }, Class::Old},
    {"OldStyleTwoByteEeprom", [](const auto&) { return rack::presets::OldStyle(sim::k24C64); }, Class::Old},
    {"OldStyleWithHelper", [](const auto& h) { return rack::presets::OldStyleWithHelper(h); }, Class::Old},
    {"NewStyleNotReplugged", [](const auto& h) { return rack::presets::NewStyleNotReplugged(h); }, Class::New},
    {"CorruptSilentEeprom", [](const auto& h) { return rack::presets::CorruptSilentEeprom(h); }, Class::Corrupt},
    {"CorruptErasedHeader", [](const auto& h) { return rack::presets::CorruptErasedHeader(h); }, Class::Corrupt},
    {"CorruptBareController", [](const auto& h) { return rack::presets::CorruptZeroFirstByte(h); }, Class::Corrupt},
    {"CorruptOtherIds", [](const auto& h) { return rack::presets::CorruptOtherIds(h); }, Class::Corrupt},
    {"AlreadyNew", [](const auto&) { return rack::presets::AlreadyNew(); }, Class::Unlisted},
};

BoardMasks MasksFor(Class kind, std::uint32_t bits)
{
    switch (kind) {
    case Class::Old: return {bits, 0, 0};
    case Class::New: return {0, bits, 0};
    case Class::Corrupt: return {0, 0, bits};
    case Class::Unlisted: break;
    }
    return {0, 0, 0};
}

void ExpectMasks(const BoardMasks& found, const BoardMasks& expected)
{
    EXPECT_EQ(found.OldMask, expected.OldMask);
    EXPECT_EQ(found.NewMask, expected.NewMask);
    EXPECT_EQ(found.CorruptMask, expected.CorruptMask);
}

class ClassifiedOverUsbfs : public UsbfsTest, public testing::WithParamInterface<BoardCase> {
protected:
    const sim::FirmwareImage helper_ = rack::HelperFirmware();
};

TEST_P(ClassifiedOverUsbfs, BoardFallsInTheClassOfItsKind)
{
    const BoardCase& c = GetParam();
    bus_.Plug(6, c.Make(helper_));

    ExpectMasks(ScanBoards(), MasksFor(c.Expected, 1u));
}

INSTANTIATE_TEST_SUITE_P(Boards, ClassifiedOverUsbfs, testing::ValuesIn(kBoards),
                         [](const auto& info) { return std::string(info.param.Name); });

// All kinds at once, a foreign device among them: each board's index follows its port, and
// nothing is ever sent to the foreign device (the bus fails the test if it is opened).
TEST_F(UsbfsTest, MixedBusIsClassifiedBoardByBoardAndTheForeignDeviceIsLeftAlone)
{
    const sim::FirmwareImage helper = rack::HelperFirmware();
    bus_.Plug(1, rack::presets::ForeignDevice());
    BoardMasks expected{0, 0, 0};
    unsigned port = 2;
    std::uint32_t bit = 1;
    for (const BoardCase& c : kBoards) {
        bus_.Plug(port++, c.Make(helper));
        const BoardMasks one = MasksFor(c.Expected, bit);
        expected = {expected.OldMask | one.OldMask, expected.NewMask | one.NewMask,
                    expected.CorruptMask | one.CorruptMask};
        bit <<= 1;
    }

    ExpectMasks(ScanBoards(), expected);
    EXPECT_EQ(GetDevices(), bit - 1);
    EXPECT_EQ(bus_.OpenAttempts(1), 0u);
}

TEST_F(UsbfsTest, ForeignDeviceAloneIsNotListed)
{
    bus_.Plug(3, rack::presets::ForeignDevice(FX2_DEFAULT_VENDOR_ID, 0x1004));

    EXPECT_EQ(GetDevices(), 0u);
    ExpectMasks(ScanBoards(), {0, 0, 0});
    EXPECT_EQ(bus_.OpenAttempts(3), 0u);
}

// Its product ID comes from sysfs, so the udev rule can leave new-style boards closed to
// users; and when one refuses us anyway, that is no reason to tell the user to install the rule.
TEST_F(UsbfsTest, NewStyleBoardIsListedButNotOpenedByTheScanNorCountedAsRefused)
{
    bus_.Plug(3, rack::presets::AlreadyNew());

    EXPECT_EQ(GetDevices(), 1u);
    ExpectMasks(ScanBoards(), {0, 0, 0});
    EXPECT_EQ(bus_.OpenAttempts(3), 0u);

    bus_.DenyAccess(3);
    {
        const NoDacOverride asAUser;
        EXPECT_EQ(ReadControllerByte(0), kStatusAccessDenied);
    }
    EXPECT_EQ(qorvel_usb::DeniedCount(), 0u);
    EXPECT_TRUE(qorvel_usb::UsbBackend().Unreachable(0));
}

} // namespace
} // namespace usbfs
