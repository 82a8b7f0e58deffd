// SPDX-License-Identifier: MIT
// The standard requests a host may send to a board while the helper firmware owns endpoint 0:
// each answered as USB 2.0 chapter 9 allows for a device with one configuration, one
// interface (with the alternate settings of the Default USB Device the host enumerated) and no
// endpoint besides EP0, or refused with a STALL.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "BoardIds.h"
#include "DefaultDevice.h"
#include "DeviceStatus.h"
#include "Fx2Registers.h"
#include "HelperOnSim.h"
#include "SimDevices.h"

namespace {

using namespace helper_on_sim;
using Bytes = std::vector<std::uint8_t>;

struct StandardRequest {
    const char* Name;
    sim::SetupPacket Setup;
    bool Answered;
    Bytes Reply; // IN requests that are answered: exactly these bytes
};

std::ostream& operator<<(std::ostream& out, const StandardRequest& request)
{
    return out << request.Name;
}

const Bytes kConfiguration{9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
// The chip is high-speed capable, so the helper describes its other speed, which is the same as
// this one: the same configuration under its own type, and a qualifier repeating the device
// descriptor's USB release, class triple, 64-byte endpoint 0 and one configuration.
const Bytes kOtherSpeedConfiguration{9, 7, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
const Bytes kDeviceQualifier{10, 6, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 1, 0};

// bmRequestType of a standard request, by direction and recipient.
constexpr std::uint8_t kOutDevice = USB_TYPE_STANDARD | USB_RECIP_DEVICE;
constexpr std::uint8_t kInDevice = USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_DEVICE;
constexpr std::uint8_t kOutInterface = USB_TYPE_STANDARD | USB_RECIP_INTERFACE;
constexpr std::uint8_t kInInterface = USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_INTERFACE;
constexpr std::uint8_t kOutEndpoint = USB_TYPE_STANDARD | USB_RECIP_ENDPOINT;
constexpr std::uint8_t kInEndpoint = USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_ENDPOINT;
// Endpoint 0 IN, and endpoint 1 IN, which the helper does not have.
constexpr std::uint16_t kEndpointZeroIn = USB_ENDPOINT_DIR_IN;
constexpr std::uint16_t kEndpointOneIn = USB_ENDPOINT_DIR_IN | 1;

const StandardRequest kRequests[] = {
    {"DeviceStatus", {kInDevice, USB_REQ_GET_STATUS, 0, 0, 2}, true, {0, 0}},
    {"InterfaceStatus", {kInInterface, USB_REQ_GET_STATUS, 0, 0, 2}, true, {0, 0}},
    {"StatusOfAMissingInterface", {kInInterface, USB_REQ_GET_STATUS, 0, 1, 2}, false, {}},
    {"EndpointZeroInStatus", {kInEndpoint, USB_REQ_GET_STATUS, 0, kEndpointZeroIn, 2}, true, {0, 0}},
    {"StatusOfAMissingEndpoint", {kInEndpoint, USB_REQ_GET_STATUS, 0, 0x01, 2}, false, {}},
    {"StatusOfAnOddEndpointIndex", {kInEndpoint, USB_REQ_GET_STATUS, 0, 0x0100, 2}, false, {}},
    {"StatusOfOtherRecipient", {USB_DIR_IN | USB_RECIP_OTHER, USB_REQ_GET_STATUS, 0, 0, 2}, false, {}},
    {"StatusWithoutDataStage", {kOutDevice, USB_REQ_GET_STATUS, 0, 0, 0}, false, {}},
    {"StatusCutToOneByte", {kInDevice, USB_REQ_GET_STATUS, 0, 0, 1}, true, {0}},
    {"ClearEndpointZeroHalt", {kOutEndpoint, USB_REQ_CLEAR_FEATURE, USB_FEATURE_ENDPOINT_HALT, 0, 0}, true, {}},
    {"SetEndpointZeroHalt",
     {kOutEndpoint, USB_REQ_SET_FEATURE, USB_FEATURE_ENDPOINT_HALT, kEndpointZeroIn, 0},
     true,
     {}},
    {"HaltOfAMissingEndpoint",
     {kOutEndpoint, USB_REQ_SET_FEATURE, USB_FEATURE_ENDPOINT_HALT, kEndpointOneIn, 0},
     false,
     {}},
    {"RemoteWakeUp", {kOutDevice, USB_REQ_SET_FEATURE, USB_FEATURE_DEVICE_REMOTE_WAKEUP, 0, 0}, false, {}},
    {"TestMode", {kOutDevice, USB_REQ_SET_FEATURE, USB_FEATURE_TEST_MODE, 0x0400, 0}, false, {}},
    {"ConfigurationDescriptor", GetDescriptorSetup(USB_DT_CONFIGURATION, 255), true, kConfiguration},
    {"ConfigurationDescriptorHead", GetDescriptorSetup(USB_DT_CONFIGURATION, USB_DT_CONFIGURATION_LENGTH), true,
     Bytes(kConfiguration.begin(), kConfiguration.begin() + USB_DT_CONFIGURATION_LENGTH)},
    {"DeviceDescriptorOfNoLength", GetDescriptorSetup(USB_DT_DEVICE, 0), true, {}},
    {"StringDescriptor", GetDescriptorSetup(USB_DT_STRING, 255), false, {}},
    {"DeviceQualifier", GetDescriptorSetup(USB_DT_DEVICE_QUALIFIER, 10), true, kDeviceQualifier},
    {"DeviceQualifierAskedLonger", GetDescriptorSetup(USB_DT_DEVICE_QUALIFIER, 255), true, kDeviceQualifier},
    {"DeviceQualifierHead", GetDescriptorSetup(USB_DT_DEVICE_QUALIFIER, 2), true, Bytes{10, 6}},
    {"DeviceQualifierOfNoLength", GetDescriptorSetup(USB_DT_DEVICE_QUALIFIER, 0), true, {}},
    {"OtherSpeedConfiguration", GetDescriptorSetup(USB_DT_OTHER_SPEED_CONFIG, 255), true, kOtherSpeedConfiguration},
    {"OtherSpeedConfigurationHead", GetDescriptorSetup(USB_DT_OTHER_SPEED_CONFIG, USB_DT_CONFIGURATION_LENGTH), true,
     Bytes(kOtherSpeedConfiguration.begin(), kOtherSpeedConfiguration.begin() + USB_DT_CONFIGURATION_LENGTH)},
    {"InterfaceDescriptor", GetDescriptorSetup(USB_DT_INTERFACE, 255), false, {}},
    {"EndpointDescriptor", GetDescriptorSetup(USB_DT_ENDPOINT, 255), false, {}},
    {"SetDescriptor", {kOutDevice, USB_REQ_SET_DESCRIPTOR, USB_DT_DEVICE << 8, 0, 0}, false, {}},
    {"Configuration", {kInDevice, USB_REQ_GET_CONFIGURATION, 0, 0, 1}, true, {1}},
    {"ConfigurationTwo", {kOutDevice, USB_REQ_SET_CONFIGURATION, 2, 0, 0}, false, {}},
    {"ConfigurationWithHighByte", {kOutDevice, USB_REQ_SET_CONFIGURATION, 0x0101, 0, 0}, false, {}},
    {"SameConfigurationAgain", {kOutDevice, USB_REQ_SET_CONFIGURATION, 1, 0, 0}, true, {}},
    {"Interface", {kInInterface, USB_REQ_GET_INTERFACE, 0, 0, 1}, true, {0}},
    {"MissingInterface", {kInInterface, USB_REQ_GET_INTERFACE, 0, 1, 1}, false, {}},
    {"AlternateSettingZero", {kOutInterface, USB_REQ_SET_INTERFACE, 0, 0, 0}, true, {}},
    {"AlternateSettingThree", {kOutInterface, USB_REQ_SET_INTERFACE, 3, 0, 0}, true, {}},
    {"AlternateSettingFour", {kOutInterface, USB_REQ_SET_INTERFACE, 4, 0, 0}, false, {}},
    {"SynchFrame", {kInEndpoint, USB_REQ_SYNCH_FRAME, 0, 0, 2}, false, {}},
    {"ClassRequest", {USB_DIR_IN | USB_TYPE_CLASS | USB_RECIP_INTERFACE, 0x01, 0, 0, 1}, false, {}},
};

const sim::SetupPacket kGetConfiguration{kInDevice, USB_REQ_GET_CONFIGURATION, 0, 0, 1};
const std::vector<std::uint8_t> kOldHeader = sim::BootHeader(rack::kOldVendorId, board::kOldProductId);

class HelperStandardRequestTest : public testing::TestWithParam<StandardRequest> {
protected:
    void SetUp() override
    {
        rack_.RemoveAll();
        rack_.Plug(kDevice, HeldBoard(sim::k24C02, kOldHeader));
        ASSERT_TRUE(LoadAndStart(rack_));
    }
    void TearDown() override { rack_.RemoveAll(); }

    rack::BoardRack& rack_ = rack::TheRack();
};

TEST_P(HelperStandardRequestTest, IsAnsweredOrStalledAndTheNextRequestIsServed)
{
    const StandardRequest& request = GetParam();
    sim::Board& board = rack_.Board(kDevice);
    const TimedTransfer done = Control(board, request.Setup);
    ASSERT_EQ(done.Result.Status, request.Answered ? sim::TransferStatus::Ok : sim::TransferStatus::Stall);
    if (request.Answered && request.Setup.IsIn()) {
        EXPECT_EQ(done.Data, request.Reply);
    }

    const TimedTransfer next = Control(board, DeviceStatusSetup());
    EXPECT_EQ(next.Result.Status, sim::TransferStatus::Ok);
    EXPECT_EQ(next.Data, (Bytes{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HelperStandardRequestTest, testing::ValuesIn(kRequests),
                         [](const testing::TestParamInfo<StandardRequest>& info) {
                             return std::string(info.param.Name);
                         });

TEST(HelperStandardRequests, SetConfigurationIsReportedBack)
{
    rack::BoardRack& rack = rack::TheRack();
    rack.RemoveAll();
    rack.Plug(kDevice, HeldBoard(sim::k24C02, kOldHeader));
    ASSERT_TRUE(LoadAndStart(rack));
    sim::Board& board = rack.Board(kDevice);
    for (const std::uint8_t configuration : {0, 1, 0}) {
        ASSERT_EQ(Control(board, {kOutDevice, USB_REQ_SET_CONFIGURATION, configuration, 0, 0}).Result.Status,
                  sim::TransferStatus::Ok);
        EXPECT_EQ(Control(board, kGetConfiguration).Data, Bytes{configuration});
    }
    rack.RemoveAll();
}

TEST(HelperStandardRequests, TheDeviceDescriptorIsCutToWhatTheHostAsks)
{
    rack::BoardRack& rack = rack::TheRack();
    rack.RemoveAll();
    rack.Plug(kDevice, HeldBoard(sim::k24C02, sim::BootHeader(rack::kOldVendorId, board::kOldProductId, 0x0A0B)));
    ASSERT_TRUE(LoadAndStart(rack));
    const TimedTransfer head = Control(rack.Board(kDevice), GetDescriptorSetup(USB_DT_DEVICE, 8));
    ASSERT_EQ(head.Result.Status, sim::TransferStatus::Ok);
    EXPECT_EQ(head.Data, (Bytes{18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64}));
    const TimedTransfer whole = Control(rack.Board(kDevice), GetDescriptorSetup(USB_DT_DEVICE, 64));
    EXPECT_EQ(whole.Data,
              (Bytes{18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 0x47, 0x05, 0x07, 0x51, 0x0B, 0x0A, 0, 0, 0, 1}));
    rack.RemoveAll();
}

// The chip stays high-speed capable on a full-speed port, so the helper describes its other
// speed there too, and with the same bytes: nothing of this device differs between the speeds.
class HelperOtherSpeedTest : public testing::TestWithParam<bool> {};

TEST_P(HelperOtherSpeedTest, TheQualifierAndOtherSpeedConfigurationAreAnsweredAtEitherSpeed)
{
    const bool highSpeed = GetParam();
    rack::BoardRack& rack = rack::TheRack();
    rack.RemoveAll();
    rack::BoardRecipe recipe = HeldBoard(sim::k24C02, kOldHeader);
    recipe.Settings.Chip.HighSpeedPort = highSpeed;
    rack.Plug(kDevice, recipe);
    ASSERT_TRUE(LoadAndStart(rack));
    sim::Board& board = rack.Board(kDevice);
    ASSERT_EQ((board.Chip().ReadXdata(fx2::reg::USBCS) & fx2::reg::USBCS_HSM) != 0, highSpeed);

    const TimedTransfer qualifier = Control(board, GetDescriptorSetup(USB_DT_DEVICE_QUALIFIER, 64));
    ASSERT_EQ(qualifier.Result.Status, sim::TransferStatus::Ok);
    EXPECT_EQ(qualifier.Data, kDeviceQualifier);
    const TimedTransfer otherSpeed = Control(board, GetDescriptorSetup(USB_DT_OTHER_SPEED_CONFIG, 64));
    ASSERT_EQ(otherSpeed.Result.Status, sim::TransferStatus::Ok);
    EXPECT_EQ(otherSpeed.Data, kOtherSpeedConfiguration);
    rack.RemoveAll();
}

INSTANTIATE_TEST_SUITE_P(BothSpeeds, HelperOtherSpeedTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "HighSpeed" : "FullSpeed";
                         });

// A driver bound to the interface the host enumerated keeps the descriptors it read then, and
// may send these without reading them again: the helper answers them as the Default USB
// Device did.
TEST(HelperStandardRequests, ADriverOfTheEnumeratedDeviceGetsTheDefaultDevicesAnswers)
{
    const sim::SetupPacket getInterface{kInInterface, USB_REQ_GET_INTERFACE, 0, 0, 1};
    const auto setInterface = [](std::uint16_t alternate) {
        return sim::SetupPacket{kOutInterface, USB_REQ_SET_INTERFACE, alternate, 0, 0};
    };
    const sim::SetupPacket driverRequests[] = {
        setInterface(1),
        getInterface,
        setInterface(3),
        getInterface,
        setInterface(4),
        getInterface,
        setInterface(0),
        getInterface,
        DeviceStatusSetup(),
        {kInInterface, USB_REQ_GET_STATUS, 0, 0, 2},
        {kOutEndpoint, USB_REQ_CLEAR_FEATURE, USB_FEATURE_ENDPOINT_HALT, 0, 0},
        kGetConfiguration,
    };
    rack::BoardRack& rack = rack::TheRack();
    rack.RemoveAll();
    rack.Plug(kDevice, HeldBoard(sim::k24C02, kOldHeader));
    ASSERT_TRUE(LoadAndStart(rack));
    sim::DefaultDevice core(rack.Board(kDevice).Ids());
    Bytes none;
    ASSERT_EQ(core.Handle({kOutDevice, USB_REQ_SET_CONFIGURATION, 1, 0, 0}, none).Status, sim::TransferStatus::Ok)
        << "as enumerated";

    for (const sim::SetupPacket& setup : driverRequests) {
        Bytes expected(setup.wLength);
        const sim::ControlResult coreResult = core.Handle(setup, expected);
        expected.resize(coreResult.Transferred);
        const TimedTransfer helper = Control(rack.Board(kDevice), setup);
        EXPECT_EQ(helper.Result.Status, coreResult.Status) << int(setup.bRequest) << " " << setup.wValue;
        EXPECT_EQ(helper.Data, setup.IsIn() ? expected : Bytes{}) << int(setup.bRequest);
    }
    rack.RemoveAll();
}

} // namespace
