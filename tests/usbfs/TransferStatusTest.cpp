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
    const char* name;
    std::function<void(EmulatedUsbBus&, unsigned port)> fault;
    std::uint32_t request; // the EEPROM request stalls on a board whose core is held
    std::uint32_t expected;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

const StatusCase kStatuses[] = {
    {"Answered", [](EmulatedUsbBus&, unsigned) {}, FX2_REQ_RAM, kStatusSuccess},
    {"Stalled", [](EmulatedUsbBus&, unsigned) {}, HELPER_REQ_EEPROM, kStatusPipe},
    {"NoAnswer", [](EmulatedUsbBus& bus, unsigned port) { bus.board(port).stopAnswering(); }, FX2_REQ_RAM,
     kStatusTimeout},
    {"Unplugged", [](EmulatedUsbBus& bus, unsigned port) { bus.unplug(port); }, FX2_REQ_RAM, kStatusNoDevice},
};

class TransferStatus : public UsbfsTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(TransferStatus, ReportsHowTheBoardEndedTheTransfer)
{
    const StatusCase& c = GetParam();
    bus.plug(2, rack::presets::oldStyle());
    ASSERT_EQ(GetDevices(), 1u);
    c.fault(bus, 2);

    std::uint8_t controllerByte = 0;
    std::int32_t length = 1;
    EXPECT_EQ(GenericVendorRead(0, c.request, fx2::reg::USBCS, 0, &length, &controllerByte), c.expected);
    EXPECT_EQ(length, c.expected == kStatusSuccess ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, TransferStatus, testing::ValuesIn(kStatuses),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace usbfs
