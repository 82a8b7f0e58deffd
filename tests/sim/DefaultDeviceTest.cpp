// SPDX-License-Identifier: MIT
// The Default USB Device's descriptors as a host reads them, at both speeds: the manual's
// 171-byte configuration with interface 0's four alternate settings, the device qualifier of a
// high-speed device, the other-speed configuration, and SET_INTERFACE held to what they list.
#include "DefaultDevice.h"
#include "Board.h"
#include "BootRom.h"
#include "TestIds.h"
#include "usb_ch9.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace sim;
using Bytes = std::vector<std::uint8_t>;

Bytes Descriptor(DefaultDevice& device, std::uint8_t type, std::uint16_t length = 255)
{
    Bytes data(length);
    const ControlResult result =
        device.Handle({USB_DIR_IN, USB_REQ_GET_DESCRIPTOR, std::uint16_t(type << 8), 0, length}, data);
    EXPECT_EQ(result.Status, TransferStatus::Ok) << int(type);
    data.resize(result.Transferred);
    return data;
}

struct Endpoint {
    std::uint8_t Type;
    std::uint16_t Size;
};

// Walks a configuration: every descriptor's length adds up to wTotalLength, and each endpoint
// belongs to the alternate setting before it.
std::map<std::uint8_t, std::map<std::uint8_t, Endpoint>> Walk(const Bytes& configuration, std::uint8_t type)
{
    EXPECT_EQ(configuration[1], type);
    EXPECT_EQ(configuration[2] | configuration[3] << 8, static_cast<int>(configuration.size()));
    std::map<std::uint8_t, std::map<std::uint8_t, Endpoint>> settings;
    int alternate = -1;
    std::map<int, int> declared;
    for (std::size_t at = configuration[0]; at < configuration.size(); at += configuration[at]) {
        if (configuration[at + 1] == USB_DT_INTERFACE) {
            EXPECT_EQ(configuration[at], USB_DT_INTERFACE_LENGTH);
            EXPECT_EQ(configuration[at + 2], 0) << "interface 0";
            alternate = configuration[at + 3];
            declared[alternate] = configuration[at + 4];
            settings[std::uint8_t(alternate)];
        } else {
            EXPECT_EQ(configuration[at + 1], USB_DT_ENDPOINT);
            EXPECT_EQ(configuration[at], USB_DT_ENDPOINT_LENGTH);
            settings[std::uint8_t(alternate)][configuration[at + 2]] = {
                configuration[at + 3], std::uint16_t(configuration[at + 4] | configuration[at + 5] << 8)};
        }
    }
    for (const auto& [setting, count] : declared)
        EXPECT_EQ(settings[std::uint8_t(setting)].size(), std::size_t(count)) << "bNumEndpoints of " << setting;
    return settings;
}

class DefaultDeviceAtSpeed : public ::testing::TestWithParam<bool> {};

TEST_P(DefaultDeviceAtSpeed, ConfigurationIsTheManualsWithFourAlternateSettings)
{
    const bool highSpeed = GetParam();
    const std::uint16_t bulk = highSpeed ? 512 : 64;
    DefaultDevice device(kTestIds);
    device.SetHighSpeed(highSpeed);
    const Bytes configuration = Descriptor(device, USB_DT_CONFIGURATION);
    ASSERT_EQ(configuration.size(), 171u);
    const auto settings = Walk(configuration, USB_DT_CONFIGURATION);

    ASSERT_EQ(settings.size(), 4u);
    EXPECT_TRUE(settings.at(0).empty());
    for (std::uint8_t alternate = 1; alternate <= 3; ++alternate) {
        const auto& endpoints = settings.at(alternate);
        ASSERT_EQ(endpoints.size(), 6u) << int(alternate);
        for (const std::uint8_t address : {0x01, 0x81})
            EXPECT_EQ(endpoints.at(address).Size, 64) << "EP1's buffers are 64 bytes at either speed";
        for (const std::uint8_t address : {0x02, 0x04, 0x86, 0x88})
            EXPECT_EQ(endpoints.at(address).Size, bulk) << int(alternate) << " " << int(address);
        EXPECT_EQ(endpoints.at(0x04).Type, USB_ENDPOINT_XFER_BULK);
        EXPECT_EQ(endpoints.at(0x88).Type, USB_ENDPOINT_XFER_BULK);
    }
    EXPECT_EQ(settings.at(1).at(0x02).Type, USB_ENDPOINT_XFER_BULK);
    EXPECT_EQ(settings.at(2).at(0x86).Type, USB_ENDPOINT_XFER_INT);
    EXPECT_EQ(settings.at(3).at(0x02).Type, USB_ENDPOINT_XFER_ISOC);
    EXPECT_EQ(settings.at(3).at(0x86).Type, USB_ENDPOINT_XFER_ISOC);

    // The other speed's configuration under its own type, and the qualifier that announces it.
    DefaultDevice other(kTestIds);
    other.SetHighSpeed(!highSpeed);
    Bytes otherSpeed = Descriptor(device, USB_DT_OTHER_SPEED_CONFIG);
    Walk(otherSpeed, USB_DT_OTHER_SPEED_CONFIG);
    otherSpeed[1] = USB_DT_CONFIGURATION;
    EXPECT_EQ(otherSpeed, Descriptor(other, USB_DT_CONFIGURATION));
    EXPECT_EQ(Descriptor(device, USB_DT_DEVICE_QUALIFIER),
              (Bytes{10, USB_DT_DEVICE_QUALIFIER, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Speeds, DefaultDeviceAtSpeed, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HighSpeed" : "FullSpeed"; });

TEST(DefaultDevice, SetInterfaceTakesOnlyTheListedSettingsOfInterfaceZero)
{
    DefaultDevice device(kTestIds);
    Bytes none;
    Bytes alternate(1);
    const struct {
        std::uint16_t Value;
        std::uint16_t Index;
        TransferStatus Status;
    } cases[] = {{1, 0, TransferStatus::Ok},         {3, 0, TransferStatus::Ok},    {4, 0, TransferStatus::Stall},
                 {0x0100, 0, TransferStatus::Stall}, {1, 1, TransferStatus::Stall}, {0, 0, TransferStatus::Ok}};
    std::uint8_t selected = 0;
    for (const auto& each : cases) {
        EXPECT_EQ(device.Handle({USB_RECIP_INTERFACE, USB_REQ_SET_INTERFACE, each.Value, each.Index, 0}, none).Status,
                  each.Status)
            << each.Value << " " << each.Index;
        if (each.Status == TransferStatus::Ok)
            selected = std::uint8_t(each.Value);
        device.Handle({USB_DIR_IN | USB_RECIP_INTERFACE, USB_REQ_GET_INTERFACE, 0, 0, 1}, alternate);
        EXPECT_EQ(alternate[0], selected);
    }
}

// The board answers with the configuration of the speed its link runs at (high, on this bus).
TEST(DefaultDevice, TheBoardEnumeratesWithTheWholeConfiguration)
{
    BoardSettings settings;
    Board board(settings, {});
    board.PowerUp();
    Bytes configuration(255);
    const ControlResult result =
        board.Control({USB_DIR_IN, USB_REQ_GET_DESCRIPTOR, USB_DT_CONFIGURATION << 8, 0, 255}, configuration);
    ASSERT_EQ(result.Status, TransferStatus::Ok);
    EXPECT_EQ(result.Transferred, 171u);
    EXPECT_EQ(configuration[9 + 9 + 9 + 6 * 7 + 3], 2) << "the second alternate setting follows the first's endpoints";
    EXPECT_EQ(configuration[9 + 9 + 9 + 2 * 7 + 4] | configuration[9 + 9 + 9 + 2 * 7 + 5] << 8, 512)
        << "EP2 at high speed";
    EXPECT_TRUE(board.OnBus());
}

} // namespace
