// SPDX-License-Identifier: MIT
// Boards that came up as the bare FX2 controller, updated through the window's road with the
// libusb library's backend: the EEPROM of another product (blank, holding its own header, or
// absent) is never written, the wipe after the second failure included, unless the user
// confirmed the board; a KV-4810 whose header was wiped is updated without a question. The road
// refuses such a board itself; the library's own check is a second line behind it.
#include "UsbfsTest.h"

#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "HelperFirmware.h"
#include "HelperFirmwareLoader.h"
#include "IDProgram.h"
#include "Program.h"
#include "QORVEL.h"
#include "QorvelUsb.h"
#include "UpdateLog.h"
#include "UpdateRoad.h"
#include "UsbBackend.h"
#include "fx2_boot.h"
#include "helper_protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace usbfs {
namespace {

constexpr unsigned kPort = 4;
const std::vector<std::uint8_t> kNewHeader(IDHeader.begin(), IDHeader.end());

class Silent : public UpdateProgress {
public:
    void Retrying(const UpdateResult&) override {}
    void GaveUp(const UpdateResult&) override {}
};

class BareController : public UsbfsTest {
protected:
    RoadOutcome Update(Confirmation confirmation = Confirmation::None)
    {
        Silent progress;
        return RunUpdateRoad(0, program_, LoggedBoard{}, progress, confirmation);
    }

    const Program program_{.Backend = std::make_shared<qorvel_usb::UsbBackend>()};
    Backend& backend_ = *program_.Backend;
};

struct ForeignCase {
    const char* Name;
    std::function<rack::BoardRecipe()> Make;
    const char* Holds;
};

void PrintTo(const ForeignCase& c, std::ostream* os)
{
    *os << c.Name;
}

const ForeignCase kForeign[] = {
    {"BlankEeprom", [] { return rack::presets::BareBlankEeprom(); }, "no boot header (blank)"},
    {"LogicAnalyserHeader", [] { return rack::presets::BareForeignHeader(0x0925, 0x3881); },
     "a boot header for 0925:3881 (first byte 00)"},
    // A KV-4810 header never holds product 0000.
    {"ZeroedHeader", [] { return rack::presets::CorruptZeroFirstByte(rack::HelperFirmware()); },
     "a boot header for 0000:0000 (first byte 00)"},
    {"NoEeprom", rack::presets::BareNoEeprom, "no EEPROM that answers (status 9)"},
};

class ForeignBareController : public BareController, public testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignBareController, IsNeitherWrittenNorWipedAndTheRoadSaysWhatItHolds)
{
    const ForeignCase& c = GetParam();
    bus_.Plug(kPort, c.Make());
    ASSERT_EQ(GetDevices(), 1u);
    const std::vector<std::uint8_t> before = bus_.Board(kPort).Eeprom();

    const RoadOutcome outcome = Update();

    EXPECT_TRUE(outcome.Result.FailedAt(UpdateStage::HeaderWrite));
    EXPECT_EQ(outcome.Result.Code, kStatusNotKv4810);
    EXPECT_EQ(outcome.Refusal, c.Holds);
    EXPECT_FALSE(outcome.WipeStatus);
    EXPECT_EQ(bus_.Board(kPort).Eeprom(), before);
}

// Whoever writes the header without the road's check meets the library's own.
TEST_P(ForeignBareController, LibraryRefusesAHeaderWriteOfItsOwn)
{
    const ForeignCase& c = GetParam();
    bus_.Plug(kPort, c.Make());
    ASSERT_EQ(GetDevices(), 1u);
    const std::vector<std::uint8_t> before = bus_.Board(kPort).Eeprom();

    ASSERT_EQ(LoadVendAx(0), 0u);
    EXPECT_EQ(GenericVendorWrite(0, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0, IDHeader.size(), IDHeader.data()),
              kStatusNotKv4810);

    EXPECT_EQ(bus_.Board(kPort).Eeprom(), before);
    EXPECT_EQ(backend_.Refusal(0), c.Holds);
}

INSTANTIATE_TEST_SUITE_P(Boards, ForeignBareController, testing::ValuesIn(kForeign),
                         [](const auto& info) { return std::string(info.param.Name); });

class ConfirmedBareController : public BareController, public testing::WithParamInterface<ForeignCase> {};

TEST_P(ConfirmedBareController, IsWrittenOnceTheUserConfirmedIt)
{
    const ForeignCase& c = GetParam();
    bus_.Plug(kPort, c.Make());
    ASSERT_EQ(GetDevices(), 1u);

    backend_.ConfirmBoard(0);
    const RoadOutcome outcome = Update(Confirmation::Given);

    EXPECT_TRUE(outcome.Result.Succeeded()) << outcome.Result.StageNumber() << "/" << outcome.Result.Code;
    const std::vector<std::uint8_t> eeprom = bus_.Board(kPort).Eeprom();
    EXPECT_EQ(std::vector<std::uint8_t>(eeprom.begin(), eeprom.begin() + 8), kNewHeader);
    EXPECT_EQ(outcome.Refusal, "");
    EXPECT_EQ(backend_.Refusal(0), "");
}

// The boards that have an EEPROM to write.
INSTANTIATE_TEST_SUITE_P(Boards, ConfirmedBareController, testing::ValuesIn(kForeign, kForeign + 3),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BareController, WipedKv4810IsUpdatedWithoutAQuestion)
{
    bus_.Plug(kPort, rack::presets::CorruptWipedHeader());
    ASSERT_EQ(GetDevices(), 1u);

    const RoadOutcome outcome = Update();

    EXPECT_TRUE(outcome.Result.Succeeded()) << outcome.Result.StageNumber() << "/" << outcome.Result.Code;
    const std::vector<std::uint8_t> eeprom = bus_.Board(kPort).Eeprom();
    EXPECT_EQ(std::vector<std::uint8_t>(eeprom.begin(), eeprom.begin() + 8), kNewHeader);
    EXPECT_EQ(outcome.Refusal, "");
}

TEST_F(BareController, ConfirmingAnEmptyIndexIsRefused)
{
    EXPECT_EQ(qorvel_usb::ConfirmBoard(3), kStatusNotFound);
}

} // namespace
} // namespace usbfs
