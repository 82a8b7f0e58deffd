// SPDX-License-Identifier: MIT
// How the board ends a transfer, as the library reports it after libusb and usbfs: a STALL
// is status 9, a board that no longer answers status 7 (libusb's own timeout, the URB
// discarded), a board gone since the last listing status 4.
#include "UsbfsTest.h"

#include "BoardIds.h"
#include "BoardPresets.h"
#include "DeviceStatus.h"
#include "QORVEL.h"

#include <functional>
#include <string>

namespace usbfs {
namespace {

struct StatusCase {
    const char* Name;
    std::function<void(EmulatedUsbBus&, unsigned port)> Fault;
    std::uint32_t Request; // the EEPROM request stalls on a board whose core is held
    std::uint32_t Expected;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.Name;
}

const StatusCase kStatuses[] = {
    {"Answered", [](EmulatedUsbBus&, unsigned) {}, FX2_REQ_RAM, kStatusSuccess},
    {"Stalled", [](EmulatedUsbBus&, unsigned) {}, HELPER_REQ_EEPROM, kStatusPipe},
    {"NoAnswer", [](EmulatedUsbBus& bus, unsigned port) { bus.Board(port).StopAnswering(); }, FX2_REQ_RAM,
     kStatusTimeout},
    {"Unplugged", [](EmulatedUsbBus& bus, unsigned port) { bus.Unplug(port); }, FX2_REQ_RAM, kStatusNoDevice},
};

class TransferStatus : public UsbfsTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(TransferStatus, ReportsHowTheBoardEndedTheTransfer)
{
    const StatusCase& c = GetParam();
    bus_.Plug(2, rack::presets::OldStyle());
    ASSERT_EQ(GetDevices(), 1u);
    c.Fault(bus_, 2);

    std::uint8_t controllerByte = 0;
    std::int32_t length = 1;
    EXPECT_EQ(GenericVendorRead(0, c.Request, fx2::reg::USBCS, 0, &length, &controllerByte), c.Expected);
    EXPECT_EQ(length, c.Expected == kStatusSuccess ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, TransferStatus, testing::ValuesIn(kStatuses),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace usbfs
