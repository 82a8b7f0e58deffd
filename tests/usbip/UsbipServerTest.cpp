// SPDX-License-Identifier: MIT
// The USB/IP server against a client that speaks the wire format as the kernel's documentation
// lays it out (offsets written here from the documentation, not from our encoder), over a
// device whose answers each test scripts.
#include "UsbipServer.h"
#include "TestIds.h"
#include "UsbipTestClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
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

// Fields a client can get wrong, each on its own import. A command that cannot be framed ends
// its connection; one whose setup disagrees with its URB is refused; none reaches the device
// or holds memory, and the device can be imported and used again afterwards.
struct MalformedCase {
    const char* name;
    std::size_t field;
    std::uint32_t value;
    std::int32_t status; // of the RET_SUBMIT, or 1 when the connection is to be closed
    const sim::SetupPacket* setup = &kVendorIn;
};
constexpr std::int32_t kClosed = 1;
const MalformedCase kMalformed[] = {
    {"WLengthLongerThanTheBuffer", kBufferLengthAt, 2, -22},
    {"BufferLongerThanWLength", kBufferLengthAt, 64, -22},
    {"DirectionAgainstTheSetup", kDirectionAt, 1, -22, &kVendorOut},
    {"GigabyteControlBuffer", kBufferLengthAt, 1u << 30, kClosed},
    {"ControlBufferPastWLengthsRange", kBufferLengthAt, 0x10000, kClosed},
    {"EveryPacketCount", kPacketsAt, 0xFFFFFFFE, kClosed},
    {"PacketsPastTheKernelsBound", kPacketsAt, 1025, kClosed},
    {"UnknownCommand", kCommandAt, 7, kClosed},
    {"DirectionNeitherWay", kDirectionAt, 5, kClosed},
    {"EndpointPastFifteen", kEndpointAt, 16, kClosed},
};

class MalformedSubmit : public UsbipServerTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedSubmit, IsRefusedWithoutReachingTheDevice)
{
    {
        Client client(server.port());
        ASSERT_EQ(client.import("1-1"), 0u);
        std::vector<std::uint8_t> command = submitHeader(1, 0, *GetParam().setup);
        set32(command, GetParam().field, GetParam().value);
        client.send(command);
        const Reply reply = receiveReply(client, true);
        if (GetParam().status == kClosed) {
            EXPECT_EQ(reply.command, 0u) << "the connection is closed";
        } else {
            EXPECT_EQ(reply.command, 3u);
            EXPECT_EQ(reply.status, GetParam().status);
            EXPECT_EQ(reply.actualLength, 0u);
        }
    }
    EXPECT_TRUE(device->requests.empty());

    // Importable again once its connection is gone, and served as before.
    std::unique_ptr<Client> again;
    for (int attempt = 0; attempt < 50 && !again; ++attempt) {
        again = std::make_unique<Client>(server.port());
        if (again->import("1-1") != 0u) {
            again.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(again);
    device->moved = 8;
    again->submit(2, 0, kVendorIn);
    EXPECT_EQ(receiveReply(*again, true).data.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Fields, MalformedSubmit, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// The documentation's packet count for a transfer that is not isochronous is no packets at all.
TEST_F(UsbipServerTest, APacketCountOfAllOnesMeansNoIsochronousPackets)
{
    Client client(server.port());
    ASSERT_EQ(client.import("1-1"), 0u);
    std::vector<std::uint8_t> command = submitHeader(1, 0, kVendorIn);
    set32(command, kPacketsAt, 0xFFFFFFFF);
    device->moved = 8;
    client.send(command);
    const Reply reply = receiveReply(client, true);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.data.size(), 8u);
}

// A device that throws fails that one transfer; the connection and the device go on.
class ThrowingDevice : public ScriptedDevice {
public:
    ControlResult control(const sim::SetupPacket& setup, std::span<std::uint8_t> data) override
    {
        if (setup.bRequest == kVendorRequest && throwNext.exchange(false))
            throw std::invalid_argument("refused by the device");
        return ScriptedDevice::control(setup, data);
    }
    std::atomic<bool> throwNext{false};
};

TEST(UsbipServerEdges, ATransferTheDeviceThrowsOnFailsAloneWithAProtocolError)
{
    usbip::Server server(0);
    const auto device = std::make_shared<ThrowingDevice>();
    ASSERT_TRUE(server.offer("1-1", device));
    Client client(server.port());
    ASSERT_EQ(client.import("1-1"), 0u);
    device->throwNext = true;
    client.submit(1, 0, kVendorIn);
    const Reply failed = receiveReply(client, true);
    EXPECT_EQ(failed.seqnum, 1u);
    EXPECT_EQ(failed.status, -71);
    device->moved = 8;
    client.submit(2, 0, kVendorIn);
    EXPECT_EQ(receiveReply(client, true).data.size(), 8u);
}

TEST(UsbipServerEdges, ConnectionsBeyondTheLimitAreClosedAtOnce)
{
    usbip::Server server(0, {2, std::chrono::milliseconds(10'000)});
    ASSERT_TRUE(server.offer("1-1", std::make_shared<ScriptedDevice>()));
    Client first(server.port());
    Client second(server.port());
    ASSERT_TRUE(first.quiet() && second.quiet()) << "both held open while they owe their request";
    Client third(server.port());
    EXPECT_TRUE(third.receive(1).empty());
    EXPECT_FALSE(third.quiet()) << "closed, not waiting";
    ASSERT_EQ(first.import("1-1"), 0u);
}

// A connection that owes a message gets the limit for it; an import at rest keeps its device.
TEST(UsbipServerEdges, OnlyAConnectionThatOwesAMessageIsTimedOut)
{
    usbip::Server server(0, {8, std::chrono::milliseconds(300)});
    const auto device = std::make_shared<ScriptedDevice>();
    ASSERT_TRUE(server.offer("1-1", device));
    Client silent(server.port());
    Client halfHeader(server.port());
    halfHeader.send({0x01, 0x11, 0x80});
    Client imported(server.port());
    ASSERT_EQ(imported.import("1-1"), 0u);
    Client halfUrb(server.port());
    halfUrb.send({0x01, 0x11, 0x80, 0x05, 0, 0, 0, 0}); // a device list, which it reads
    halfUrb.receive(12);

    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(silent.receive(1).empty());
    EXPECT_TRUE(halfHeader.receive(1).empty());
    EXPECT_TRUE(server.imported("1-1"));
    device->moved = 8;
    imported.submit(1, 0, kVendorIn);
    EXPECT_EQ(receiveReply(imported, true).data.size(), 8u) << "served after resting past the limit";

    std::vector<std::uint8_t> begun = submitHeader(2, 0, kVendorIn);
    begun.resize(20);
    imported.send(begun);
    EXPECT_TRUE(imported.receive(1).empty()) << "an URB begun and not finished in time ends the import";
}

} // namespace
