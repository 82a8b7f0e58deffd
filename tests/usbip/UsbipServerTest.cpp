// SPDX-License-Identifier: MIT
// The USB/IP server against a client that speaks the wire format as the kernel's documentation
// lays it out (offsets written here from the documentation, not from our encoder), over a
// device whose answers each test scripts.
#include "UsbipServer.h"
#include "TestIds.h"
#include "UsbipTestClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

using namespace usbip::client;
using sim::ControlResult;
using sim::TransferStatus;

constexpr sim::UsbIds kIds = sim::kTestIds;
// Its identity is kIds, written out little-endian.
constexpr std::uint8_t kDeviceDescriptor[18] = {18,   1,    0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 0x2B,
                                                0x1A, 0x4D, 0x3C, 0x6F, 0x5E, 0,    0,    0,  1};
constexpr std::uint8_t kConfiguration[18] = {9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0xFE, 0xFD, 0};

// Serves the two descriptors; every other request gets `answer` (and moves `moved` bytes).
class ScriptedDevice : public usbip::ExportedDevice {
public:
    ControlResult control(const sim::SetupPacket& setup, std::span<std::uint8_t> data) override
    {
        std::lock_guard lock(mutex);
        if (setup.bRequest == USB_REQ_GET_DESCRIPTOR && setup.isStandard()) {
            const auto* source = (setup.wValue >> 8) == USB_DT_DEVICE ? kDeviceDescriptor : kConfiguration;
            const std::size_t size = std::min<std::size_t>(data.size(), 18);
            std::copy_n(source, size, data.begin());
            return {TransferStatus::Ok, size};
        }
        requests.push_back(setup);
        received.assign(data.begin(), data.end());
        for (std::size_t at = 0; at < std::min<std::size_t>(moved, data.size()); ++at)
            if (setup.isIn())
                data[at] = static_cast<std::uint8_t>(0xA0 + at);
        return {answer, std::min<std::size_t>(moved, data.size())};
    }

    std::mutex mutex;
    TransferStatus answer = TransferStatus::Ok;
    std::size_t moved = 0;
    std::vector<sim::SetupPacket> requests;
    std::vector<std::uint8_t> received;
};

// Any vendor request: the scripted device answers them all alike.
constexpr std::uint8_t kVendorRequest = 0x5A;
const sim::SetupPacket kVendorIn{USB_DIR_IN | USB_TYPE_VENDOR | USB_RECIP_DEVICE, kVendorRequest, 0x0000, 0, 8};
const sim::SetupPacket kVendorOut{USB_TYPE_VENDOR | USB_RECIP_DEVICE, kVendorRequest, 0x0000, 0, 4};

class UsbipServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.offer("1-1", device)); }

    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    usbip::Server server{0};
};

TEST_F(UsbipServerTest, ListsTheOfferedDeviceWithItsDescriptorsIdentity)
{
    Client client(server.port());
    client.send({0x01, 0x11, 0x80, 0x05, 0, 0, 0, 0});
    const auto header = client.receive(12);
    ASSERT_EQ(header.size(), 12u);
    EXPECT_EQ(get16(header, 2), 0x0005);
    EXPECT_EQ(get32(header, 8), 1u);
    const auto entry = client.receive(0x138 + 4);
    ASSERT_EQ(entry.size(), 0x138u + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&entry[0x100])), "1-1");
    EXPECT_EQ(get32(entry, 0x128), 3u) << "high speed";
    EXPECT_EQ(get16(entry, 0x12C), kIds.vendorId);
    EXPECT_EQ(get16(entry, 0x12E), kIds.productId);
    EXPECT_EQ(get16(entry, 0x130), kIds.deviceId);
    EXPECT_EQ(entry[0x135], 1) << "bConfigurationValue";
    EXPECT_EQ(entry[0x137], 1) << "bNumInterfaces";
    EXPECT_THAT(std::vector<std::uint8_t>(entry.begin() + 0x138, entry.end()),
                ::testing::ElementsAre(0xFF, 0xFE, 0xFD, 0));
}

TEST_F(UsbipServerTest, ControlTransfersReachTheDeviceInBothDirections)
{
    Client client(server.port());
    ASSERT_EQ(client.import("1-1"), 0u);
    EXPECT_EQ(get16(client.device, 0x12C), kIds.vendorId);
    EXPECT_TRUE(server.imported("1-1"));

    device->moved = 8;
    client.submit(7, 0, kVendorIn);
    const Reply in = receiveReply(client, true);
    EXPECT_EQ(in.command, 3u);
    EXPECT_EQ(in.seqnum, 7u);
    EXPECT_EQ(in.status, 0);
    EXPECT_THAT(in.data, ::testing::ElementsAre(0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7));

    device->moved = 4;
    client.submit(8, 0, kVendorOut, {1, 2, 3, 4});
    const Reply out = receiveReply(client, false);
    EXPECT_EQ(out.seqnum, 8u);
    EXPECT_EQ(out.actualLength, 4u);
    EXPECT_THAT(device->received, ::testing::ElementsAre(1, 2, 3, 4));
}

TEST_F(UsbipServerTest, StatusesBecomeTheKernelsUrbStatuses)
{
    Client client(server.port());
    ASSERT_EQ(client.import("1-1"), 0u);
    const std::pair<TransferStatus, std::int32_t> cases[] = {
        {TransferStatus::Stall, -32}, {TransferStatus::Overflow, -75}, {TransferStatus::Ok, 0}};
    std::uint32_t seqnum = 1;
    for (const auto& [status, urbStatus] : cases) {
        device->answer = status;
        client.submit(seqnum, 0, kVendorIn);
        const Reply reply = receiveReply(client, true);
        EXPECT_EQ(reply.seqnum, seqnum++);
        EXPECT_EQ(reply.status, urbStatus);
    }
}

TEST_F(UsbipServerTest, OtherEndpointsAreRefusedWithAStallWithoutReachingTheDevice)
{
    Client client(server.port());
    ASSERT_EQ(client.import("1-1"), 0u);
    client.submit(1, 2, kVendorOut, {9, 9, 9, 9});
    EXPECT_EQ(receiveReply(client, false).status, -32);
    EXPECT_TRUE(device->requests.empty());
    // The refused transfer's data was taken off the stream: the next command is read whole.
    client.submit(2, 0, kVendorIn);
    const Reply next = receiveReply(client, true);
    EXPECT_EQ(next.seqnum, 2u);
    EXPECT_EQ(next.status, 0);
}

TEST_F(UsbipServerTest, AnUnfinishedTransferStaysPendingUntilUnlinked)
{
    Client client(server.port());
    ASSERT_EQ(client.import("1-1"), 0u);
    device->answer = TransferStatus::Timeout;
    client.submit(5, 0, kVendorIn);
    EXPECT_TRUE(client.quiet());
    client.unlink(6, 5);
    const Reply unlinked = receiveReply(client, false);
    EXPECT_EQ(unlinked.command, 4u);
    EXPECT_EQ(unlinked.seqnum, 6u);
    EXPECT_EQ(unlinked.status, -104);
    // A transfer that already completed cannot be unlinked.
    device->answer = TransferStatus::Ok;
    client.submit(7, 0, kVendorIn);
    receiveReply(client, true);
    client.unlink(8, 7);
    EXPECT_EQ(receiveReply(client, false).status, 0);
    EXPECT_TRUE(client.quiet());
}

TEST_F(UsbipServerTest, ADeviceThatLeavesTheBusEndsItsImportAndItsListing)
{
    Client client(server.port());
    ASSERT_EQ(client.import("1-1"), 0u);
    device->answer = TransferStatus::NoDevice;
    client.submit(1, 0, kVendorIn);
    EXPECT_TRUE(client.receive(48).empty()) << "the connection is closed";
    EXPECT_FALSE(server.offered("1-1"));
}

TEST_F(UsbipServerTest, WithdrawingADeviceEndsItsImport)
{
    Client client(server.port());
    ASSERT_EQ(client.import("1-1"), 0u);
    server.withdraw("1-1");
    EXPECT_TRUE(client.receive(48).empty());
    Client again(server.port());
    EXPECT_EQ(again.import("1-1"), 1u);
}

TEST_F(UsbipServerTest, AnImportedOrUnknownDeviceCannotBeImported)
{
    Client first(server.port());
    ASSERT_EQ(first.import("1-1"), 0u);
    Client second(server.port());
    EXPECT_EQ(second.import("1-1"), 1u);
    Client unknown(server.port());
    EXPECT_EQ(unknown.import("1-9"), 1u);
}

TEST_F(UsbipServerTest, ListensOnTheLoopbackAddressOnly)
{
    EXPECT_TRUE(Client(server.port(), "127.0.0.1").connected());
    EXPECT_FALSE(Client(server.port(), "127.0.0.2").connected());
}

} // namespace
