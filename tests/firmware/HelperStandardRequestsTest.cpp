// SPDX-License-Identifier: MIT
// The standard requests a host may send to a board while the helper firmware owns endpoint 0:
// each answered as USB 2.0 chapter 9 allows for a device with one configuration, one
// interface (with the alternate settings of the Default USB Device the host enumerated) and no
// endpoint besides EP0, or refused with a STALL.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "DefaultDevice.h"
#include "DeviceStatus.h"
#include "HelperOnSim.h"
#include "SimDevices.h"

namespace {

using namespace helper_on_sim;
using Bytes = std::vector<std::uint8_t>;

struct StandardRequest {
    const char* name;
    sim::SetupPacket setup;
    bool answered;
    Bytes reply;  // IN requests that are answered: exactly these bytes
};

std::ostream& operator<<(std::ostream& out, const StandardRequest& request)
{
    return out << request.name;
}

const Bytes kConfiguration{9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};

const StandardRequest kRequests[] = {
    {"DeviceStatus", {0x80, 0x00, 0, 0, 2}, true, {0, 0}},
    {"InterfaceStatus", {0x81, 0x00, 0, 0, 2}, true, {0, 0}},
    {"StatusOfAMissingInterface", {0x81, 0x00, 0, 1, 2}, false, {}},
    {"EndpointZeroInStatus", {0x82, 0x00, 0, 0x80, 2}, true, {0, 0}},
    {"StatusOfAMissingEndpoint", {0x82, 0x00, 0, 0x01, 2}, false, {}},
    {"StatusOfAnOddEndpointIndex", {0x82, 0x00, 0, 0x0100, 2}, false, {}},
    {"StatusOfOtherRecipient", {0x83, 0x00, 0, 0, 2}, false, {}},
    {"StatusWithoutDataStage", {0x00, 0x00, 0, 0, 0}, false, {}},
    {"StatusCutToOneByte", {0x80, 0x00, 0, 0, 1}, true, {0}},
    {"ClearEndpointZeroHalt", {0x02, 0x01, 0, 0, 0}, true, {}},
    {"SetEndpointZeroHalt", {0x02, 0x03, 0, 0x80, 0}, true, {}},
    {"HaltOfAMissingEndpoint", {0x02, 0x03, 0, 0x81, 0}, false, {}},
    {"RemoteWakeUp", {0x00, 0x03, 1, 0, 0}, false, {}},
    {"TestMode", {0x00, 0x03, 2, 0x0400, 0}, false, {}},
    {"ConfigurationDescriptor", {0x80, 0x06, 0x0200, 0, 255}, true, kConfiguration},
    {"ConfigurationDescriptorHead", {0x80, 0x06, 0x0200, 0, 9}, true, Bytes(kConfiguration.begin(), kConfiguration.begin() + 9)},
    {"DeviceDescriptorOfNoLength", {0x80, 0x06, 0x0100, 0, 0}, true, {}},
    {"StringDescriptor", {0x80, 0x06, 0x0300, 0, 255}, false, {}},
    {"DeviceQualifier", {0x80, 0x06, 0x0600, 0, 10}, false, {}},
    {"SetDescriptor", {0x00, 0x07, 0x0100, 0, 0}, false, {}},
    {"Configuration", {0x80, 0x08, 0, 0, 1}, true, {1}},
    {"ConfigurationTwo", {0x00, 0x09, 2, 0, 0}, false, {}},
    {"ConfigurationWithHighByte", {0x00, 0x09, 0x0101, 0, 0}, false, {}},
    {"SameConfigurationAgain", {0x00, 0x09, 1, 0, 0}, true, {}},
    {"Interface", {0x81, 0x0A, 0, 0, 1}, true, {0}},
    {"MissingInterface", {0x81, 0x0A, 0, 1, 1}, false, {}},
    {"AlternateSettingZero", {0x01, 0x0B, 0, 0, 0}, true, {}},
    {"AlternateSettingThree", {0x01, 0x0B, 3, 0, 0}, true, {}},
    {"AlternateSettingFour", {0x01, 0x0B, 4, 0, 0}, false, {}},
    {"SynchFrame", {0x82, 0x0C, 0, 0, 2}, false, {}},
    {"ClassRequest", {0xA1, 0x01, 0, 0, 1}, false, {}},
};

class HelperStandardRequestTest : public testing::TestWithParam<StandardRequest> {
protected:
    void SetUp() override
    {
        bench.removeAll();
        bench.plug(kDevice, HeldBoard(sim::k24C02, sim::bootHeader(rack::kOldVendorId, 0x5107)));
        ASSERT_TRUE(LoadAndStart(bench));
    }
    void TearDown() override { bench.removeAll(); }

    rack::BoardRack& bench = rack::theRack();
};

TEST_P(HelperStandardRequestTest, IsAnsweredOrStalledAndTheNextRequestIsServed)
{
    const StandardRequest& request = GetParam();
    sim::Board& board = bench.board(kDevice);
    const TimedTransfer done = Control(board, request.setup);
    ASSERT_EQ(done.result.status, request.answered ? sim::TransferStatus::Ok : sim::TransferStatus::Stall);
    if (request.answered && request.setup.isIn()) {
        EXPECT_EQ(done.data, request.reply);
    }

    const TimedTransfer next = Control(board, {0x80, 0x00, 0, 0, 2});
    EXPECT_EQ(next.result.status, sim::TransferStatus::Ok);
    EXPECT_EQ(next.data, (Bytes{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HelperStandardRequestTest, testing::ValuesIn(kRequests),
                         [](const testing::TestParamInfo<StandardRequest>& info) { return std::string(info.param.name); });

TEST(HelperStandardRequests, SetConfigurationIsReportedBack)
{
    rack::BoardRack& bench = rack::theRack();
    bench.removeAll();
    bench.plug(kDevice, HeldBoard(sim::k24C02, sim::bootHeader(rack::kOldVendorId, 0x5107)));
    ASSERT_TRUE(LoadAndStart(bench));
    sim::Board& board = bench.board(kDevice);
    for (const std::uint8_t configuration : {0, 1, 0}) {
        ASSERT_EQ(Control(board, {0x00, 0x09, configuration, 0, 0}).result.status, sim::TransferStatus::Ok);
        EXPECT_EQ(Control(board, {0x80, 0x08, 0, 0, 1}).data, Bytes{configuration});
    }
    bench.removeAll();
}

TEST(HelperStandardRequests, TheDeviceDescriptorIsCutToWhatTheHostAsks)
{
    rack::BoardRack& bench = rack::theRack();
    bench.removeAll();
    bench.plug(kDevice, HeldBoard(sim::k24C02, sim::bootHeader(rack::kOldVendorId, 0x5107, 0x0A0B)));
    ASSERT_TRUE(LoadAndStart(bench));
    const TimedTransfer head = Control(bench.board(kDevice), {0x80, 0x06, 0x0100, 0, 8});
    ASSERT_EQ(head.result.status, sim::TransferStatus::Ok);
    EXPECT_EQ(head.data, (Bytes{18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64}));
    const TimedTransfer whole = Control(bench.board(kDevice), {0x80, 0x06, 0x0100, 0, 64});
    EXPECT_EQ(whole.data, (Bytes{18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 0x47, 0x05, 0x07, 0x51, 0x0B, 0x0A, 0, 0, 0, 1}));
    bench.removeAll();
}

// A driver bound to the interface the host enumerated keeps the descriptors it read then, and
// may send these without reading them again: the helper answers them as the Default USB
// Device did.
TEST(HelperStandardRequests, ADriverOfTheEnumeratedDeviceGetsTheDefaultDevicesAnswers)
{
    const sim::SetupPacket driverRequests[] = {
        {0x01, 0x0B, 1, 0, 0}, {0x81, 0x0A, 0, 0, 1}, {0x01, 0x0B, 3, 0, 0}, {0x81, 0x0A, 0, 0, 1},
        {0x01, 0x0B, 4, 0, 0}, {0x81, 0x0A, 0, 0, 1}, {0x01, 0x0B, 0, 0, 0}, {0x81, 0x0A, 0, 0, 1},
        {0x80, 0x00, 0, 0, 2}, {0x81, 0x00, 0, 0, 2}, {0x02, 0x01, 0, 0, 0}, {0x80, 0x08, 0, 0, 1},
    };
    rack::BoardRack& bench = rack::theRack();
    bench.removeAll();
    bench.plug(kDevice, HeldBoard(sim::k24C02, sim::bootHeader(rack::kOldVendorId, 0x5107)));
    ASSERT_TRUE(LoadAndStart(bench));
    sim::DefaultDevice core(bench.board(kDevice).ids());
    Bytes none;
    ASSERT_EQ(core.handle({0x00, 0x09, 1, 0, 0}, none).status, sim::TransferStatus::Ok) << "as enumerated";

    for (const sim::SetupPacket& setup : driverRequests) {
        Bytes expected(setup.wLength);
        const sim::ControlResult coreResult = core.handle(setup, expected);
        expected.resize(coreResult.transferred);
        const TimedTransfer helper = Control(bench.board(kDevice), setup);
        EXPECT_EQ(helper.result.status, coreResult.status) << int(setup.bRequest) << " " << setup.wValue;
        EXPECT_EQ(helper.data, setup.isIn() ? expected : Bytes{}) << int(setup.bRequest);
    }
    bench.removeAll();
}

} // namespace
