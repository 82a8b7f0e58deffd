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
    ControlResult Control(const sim::SetupPacket& setup, std::span<std::uint8_t> data) override
    {
        std::lock_guard lock(Mutex);
        if (setup.bRequest == USB_REQ_GET_DESCRIPTOR && setup.IsStandard()) {
            const auto* source = (setup.wValue >> 8) == USB_DT_DEVICE ? kDeviceDescriptor : kConfiguration;
            const std::size_t size = std::min<std::size_t>(data.size(), 18);
            std::copy_n(source, size, data.begin());
            return {TransferStatus::Ok, size};
        }
        Requests.push_back(setup);
        Received.assign(data.begin(), data.end());
        for (std::size_t at = 0; at < std::min<std::size_t>(Moved, data.size()); ++at)
            if (setup.IsIn())
                data[at] = static_cast<std::uint8_t>(0xA0 + at);
        return {Answer, std::min<std::size_t>(Moved, data.size())};
    }

    std::mutex Mutex;
    TransferStatus Answer = TransferStatus::Ok;
    std::size_t Moved = 0;
    std::vector<sim::SetupPacket> Requests;
    std::vector<std::uint8_t> Received;
};

// Any vendor request: the scripted device answers them all alike.
constexpr std::uint8_t kVendorRequest = 0x5A;
const sim::SetupPacket kVendorIn{USB_DIR_IN | USB_TYPE_VENDOR | USB_RECIP_DEVICE, kVendorRequest, 0x0000, 0, 8};
const sim::SetupPacket kVendorOut{USB_TYPE_VENDOR | USB_RECIP_DEVICE, kVendorRequest, 0x0000, 0, 4};

class UsbipServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.Offer("1-1", device_)); }

    std::shared_ptr<ScriptedDevice> device_ = std::make_shared<ScriptedDevice>();
    usbip::Server server_{0};
};

TEST_F(UsbipServerTest, ListsTheOfferedDeviceWithItsDescriptorsIdentity)
{
    Client client(server_.Port());
    client.Send({0x01, 0x11, 0x80, 0x05, 0, 0, 0, 0});
    const auto header = client.Receive(12);
    ASSERT_EQ(header.size(), 12u);
    EXPECT_EQ(Get16(header, 2), 0x0005);
    EXPECT_EQ(Get32(header, 8), 1u);
    const auto entry = client.Receive(0x138 + 4);
    ASSERT_EQ(entry.size(), 0x138u + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&entry[0x100])), "1-1");
    EXPECT_EQ(Get32(entry, 0x128), 3u) << "high speed";
    EXPECT_EQ(Get16(entry, 0x12C), kIds.VendorId);
    EXPECT_EQ(Get16(entry, 0x12E), kIds.ProductId);
    EXPECT_EQ(Get16(entry, 0x130), kIds.DeviceId);
    EXPECT_EQ(entry[0x135], 1) << "bConfigurationValue";
    EXPECT_EQ(entry[0x137], 1) << "bNumInterfaces";
    EXPECT_THAT(std::vector<std::uint8_t>(entry.begin() + 0x138, entry.end()),
                ::testing::ElementsAre(0xFF, 0xFE, 0xFD, 0));
}

TEST_F(UsbipServerTest, ControlTransfersReachTheDeviceInBothDirections)
{
    Client client(server_.Port());
    ASSERT_EQ(client.Import("1-1"), 0u);
    EXPECT_EQ(Get16(client.Device, 0x12C), kIds.VendorId);
    EXPECT_TRUE(server_.Imported("1-1"));

    device_->Moved = 8;
    client.Submit(7, 0, kVendorIn);
    const Reply in = ReceiveReply(client, true);
    EXPECT_EQ(in.Command, 3u);
    EXPECT_EQ(in.Seqnum, 7u);
    EXPECT_EQ(in.Status, 0);
    EXPECT_THAT(in.Data, ::testing::ElementsAre(0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7));

    device_->Moved = 4;
    client.Submit(8, 0, kVendorOut, {1, 2, 3, 4});
    const Reply out = ReceiveReply(client, false);
    EXPECT_EQ(out.Seqnum, 8u);
    EXPECT_EQ(out.ActualLength, 4u);
    EXPECT_THAT(device_->Received, ::testing::ElementsAre(1, 2, 3, 4));
}

TEST_F(UsbipServerTest, StatusesBecomeTheKernelsUrbStatuses)
{
    Client client(server_.Port());
    ASSERT_EQ(client.Import("1-1"), 0u);
    const std::pair<TransferStatus, std::int32_t> cases[] = {
        {TransferStatus::Stall, -32}, {TransferStatus::Overflow, -75}, {TransferStatus::Ok, 0}};
    std::uint32_t seqnum = 1;
    for (const auto& [status, urbStatus] : cases) {
        device_->Answer = status;
        client.Submit(seqnum, 0, kVendorIn);
        const Reply reply = ReceiveReply(client, true);
        EXPECT_EQ(reply.Seqnum, seqnum++);
        EXPECT_EQ(reply.Status, urbStatus);
    }
}

TEST_F(UsbipServerTest, OtherEndpointsAreRefusedWithAStallWithoutReachingTheDevice)
{
    Client client(server_.Port());
    ASSERT_EQ(client.Import("1-1"), 0u);
    client.Submit(1, 2, kVendorOut, {9, 9, 9, 9});
    EXPECT_EQ(ReceiveReply(client, false).Status, -32);
    EXPECT_TRUE(device_->Requests.empty());
    // The refused transfer's data was taken off the stream: the next command is read whole.
    client.Submit(2, 0, kVendorIn);
    const Reply next = ReceiveReply(client, true);
    EXPECT_EQ(next.Seqnum, 2u);
    EXPECT_EQ(next.Status, 0);
}

TEST_F(UsbipServerTest, AnUnfinishedTransferStaysPendingUntilUnlinked)
{
    Client client(server_.Port());
    ASSERT_EQ(client.Import("1-1"), 0u);
    device_->Answer = TransferStatus::Timeout;
    client.Submit(5, 0, kVendorIn);
    EXPECT_TRUE(client.Quiet());
    client.Unlink(6, 5);
    const Reply unlinked = ReceiveReply(client, false);
    EXPECT_EQ(unlinked.Command, 4u);
    EXPECT_EQ(unlinked.Seqnum, 6u);
    EXPECT_EQ(unlinked.Status, -104);
    // A transfer that already completed cannot be unlinked.
    device_->Answer = TransferStatus::Ok;
    client.Submit(7, 0, kVendorIn);
    ReceiveReply(client, true);
    client.Unlink(8, 7);
    EXPECT_EQ(ReceiveReply(client, false).Status, 0);
    EXPECT_TRUE(client.Quiet());
}

TEST_F(UsbipServerTest, ADeviceThatLeavesTheBusEndsItsImportAndItsListing)
{
    Client client(server_.Port());
    ASSERT_EQ(client.Import("1-1"), 0u);
    device_->Answer = TransferStatus::NoDevice;
    client.Submit(1, 0, kVendorIn);
    EXPECT_TRUE(client.Receive(48).empty()) << "the connection is closed";
    EXPECT_FALSE(server_.Offered("1-1"));
}

TEST_F(UsbipServerTest, WithdrawingADeviceEndsItsImport)
{
    Client client(server_.Port());
    ASSERT_EQ(client.Import("1-1"), 0u);
    server_.Withdraw("1-1");
    EXPECT_TRUE(client.Receive(48).empty());
    Client again(server_.Port());
    EXPECT_EQ(again.Import("1-1"), 1u);
}

TEST_F(UsbipServerTest, AnImportedOrUnknownDeviceCannotBeImported)
{
    Client first(server_.Port());
    ASSERT_EQ(first.Import("1-1"), 0u);
    Client second(server_.Port());
    EXPECT_EQ(second.Import("1-1"), 1u);
    Client unknown(server_.Port());
    EXPECT_EQ(unknown.Import("1-9"), 1u);
}

TEST_F(UsbipServerTest, ListensOnTheLoopbackAddressOnly)
{
    EXPECT_TRUE(Client(server_.Port(), "127.0.0.1").Connected());
    EXPECT_FALSE(Client(server_.Port(), "127.0.0.2").Connected());
}

// Fields a client can get wrong, each on its own import. A command that cannot be framed ends
// its connection; one whose setup disagrees with its URB is refused; none reaches the device
// or holds memory, and the device can be imported and used again afterwards.
struct MalformedCase {
    const char* Name;
    std::size_t Field;
    std::uint32_t Value;
    std::int32_t Status; // of the RET_SUBMIT, or 1 when the connection is to be closed
    const sim::SetupPacket* Setup = &kVendorIn;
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
        Client client(server_.Port());
        ASSERT_EQ(client.Import("1-1"), 0u);
        std::vector<std::uint8_t> command = SubmitHeader(1, 0, *GetParam().Setup);
        Set32(command, GetParam().Field, GetParam().Value);
        client.Send(command);
        const Reply reply = ReceiveReply(client, true);
        if (GetParam().Status == kClosed) {
            EXPECT_EQ(reply.Command, 0u) << "the connection is closed";
        } else {
            EXPECT_EQ(reply.Command, 3u);
            EXPECT_EQ(reply.Status, GetParam().Status);
            EXPECT_EQ(reply.ActualLength, 0u);
        }
    }
    EXPECT_TRUE(device_->Requests.empty());

    // Importable again once its connection is gone, and served as before.
    std::unique_ptr<Client> again;
    for (int attempt = 0; attempt < 50 && !again; ++attempt) {
        again = std::make_unique<Client>(server_.Port());
        if (again->Import("1-1") != 0u) {
            again.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(again);
    device_->Moved = 8;
    again->Submit(2, 0, kVendorIn);
    EXPECT_EQ(ReceiveReply(*again, true).Data.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Fields, MalformedSubmit, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.Name); });

// The documentation's packet count for a transfer that is not isochronous is no packets at all.
TEST_F(UsbipServerTest, APacketCountOfAllOnesMeansNoIsochronousPackets)
{
    Client client(server_.Port());
    ASSERT_EQ(client.Import("1-1"), 0u);
    std::vector<std::uint8_t> command = SubmitHeader(1, 0, kVendorIn);
    Set32(command, kPacketsAt, 0xFFFFFFFF);
    device_->Moved = 8;
    client.Send(command);
    const Reply reply = ReceiveReply(client, true);
    EXPECT_EQ(reply.Status, 0);
    EXPECT_EQ(reply.Data.size(), 8u);
}

// A device that throws fails that one transfer; the connection and the device go on.
class ThrowingDevice : public ScriptedDevice {
public:
    ControlResult Control(const sim::SetupPacket& setup, std::span<std::uint8_t> data) override
    {
        if (setup.bRequest == kVendorRequest && ThrowNext.exchange(false))
            throw std::invalid_argument("refused by the device");
        return ScriptedDevice::Control(setup, data);
    }
    std::atomic<bool> ThrowNext{false};
};

TEST(UsbipServerEdges, ATransferTheDeviceThrowsOnFailsAloneWithAProtocolError)
{
    usbip::Server server(0);
    const auto device = std::make_shared<ThrowingDevice>();
    ASSERT_TRUE(server.Offer("1-1", device));
    Client client(server.Port());
    ASSERT_EQ(client.Import("1-1"), 0u);
    device->ThrowNext = true;
    client.Submit(1, 0, kVendorIn);
    const Reply failed = ReceiveReply(client, true);
    EXPECT_EQ(failed.Seqnum, 1u);
    EXPECT_EQ(failed.Status, -71);
    device->Moved = 8;
    client.Submit(2, 0, kVendorIn);
    EXPECT_EQ(ReceiveReply(client, true).Data.size(), 8u);
}

TEST(UsbipServerEdges, ConnectionsBeyondTheLimitAreClosedAtOnce)
{
    usbip::Server server(0, {2, std::chrono::milliseconds(10'000)});
    ASSERT_TRUE(server.Offer("1-1", std::make_shared<ScriptedDevice>()));
    Client first(server.Port());
    Client second(server.Port());
    ASSERT_TRUE(first.Quiet() && second.Quiet()) << "both held open while they owe their request";
    Client third(server.Port());
    EXPECT_TRUE(third.Receive(1).empty());
    EXPECT_FALSE(third.Quiet()) << "closed, not waiting";
    ASSERT_EQ(first.Import("1-1"), 0u);
}

// A connection that owes a message gets the limit for it; an import at rest keeps its device.
TEST(UsbipServerEdges, OnlyAConnectionThatOwesAMessageIsTimedOut)
{
    usbip::Server server(0, {8, std::chrono::milliseconds(300)});
    const auto device = std::make_shared<ScriptedDevice>();
    ASSERT_TRUE(server.Offer("1-1", device));
    Client silent(server.Port());
    Client halfHeader(server.Port());
    halfHeader.Send({0x01, 0x11, 0x80});
    Client imported(server.Port());
    ASSERT_EQ(imported.Import("1-1"), 0u);
    Client halfUrb(server.Port());
    halfUrb.Send({0x01, 0x11, 0x80, 0x05, 0, 0, 0, 0}); // a device list, which it reads
    halfUrb.Receive(12);

    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(silent.Receive(1).empty());
    EXPECT_TRUE(halfHeader.Receive(1).empty());
    EXPECT_TRUE(server.Imported("1-1"));
    device->Moved = 8;
    imported.Submit(1, 0, kVendorIn);
    EXPECT_EQ(ReceiveReply(imported, true).Data.size(), 8u) << "served after resting past the limit";

    std::vector<std::uint8_t> begun = SubmitHeader(2, 0, kVendorIn);
    begun.resize(20);
    imported.Send(begun);
    EXPECT_TRUE(imported.Receive(1).empty()) << "an URB begun and not finished in time ends the import";
}

} // namespace
