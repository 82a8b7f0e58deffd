// SPDX-License-Identifier: MIT
// A simulated FX2 whose firmware takes it off the bus (USBCS.DISCON) and brings it back with an
// identity of its own: through the server, the host sees its import end as an unplug, and the
// device offered again at the same bus id with its new descriptors.
#include "Board.h"
#include "BootRom.h"
#include "FirmwareLoad.h"
#include "TestIds.h"
#include "TestPrograms.h"
#include "UsbipServer.h"
#include "UsbipTestClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using namespace usbip::client;

// A bare board of the generic simulator as an exported device.
class BoardDevice : public usbip::ExportedDevice {
public:
    explicit BoardDevice(sim::Board& board) : board_(board) {}
    sim::ControlResult control(const sim::SetupPacket& setup, std::span<std::uint8_t> data) override
    {
        std::lock_guard lock(mutex_);
        return board_.control(setup, data);
    }

private:
    sim::Board& board_;
    std::mutex mutex_;
};

void advanceUntilOnTheBus(sim::Board& board)
{
    for (int step = 0; step < 100 && !board.onBus(); ++step)
        board.advance(10ms);
}

const sim::SetupPacket kGetDeviceDescriptor{USB_DIR_IN, USB_REQ_GET_DESCRIPTOR, USB_DT_DEVICE << 8, 0, 18};

TEST(UsbipRenumeration, TheImportEndsAndTheDeviceIsOfferedAgainWithItsNewIdentity)
{
    sim::BoardSettings settings;
    settings.eeprom = sim::k24C02;
    sim::Board board(settings, sim::bootHeaderFor(sim::kTestIds));
    board.powerUp();
    board.settleConnection();
    const auto device = std::make_shared<BoardDevice>(board);
    usbip::Server server{0};
    ASSERT_EQ(server.offer("1-1", device).value().productId, sim::kTestIds.productId);
    Client client(server.port());
    ASSERT_EQ(client.import("1-1"), 0u);

    ASSERT_EQ(sim::loadFirmware(board, sim::testProgram("renumerating_device")).status, sim::TransferStatus::Ok);
    board.advance(1ms);
    client.submit(1, 0, kGetDeviceDescriptor);
    EXPECT_TRUE(client.receive(48).empty()) << "the host sees the device unplugged";
    EXPECT_FALSE(server.offered("1-1"));

    advanceUntilOnTheBus(board);
    const auto again = server.offer("1-1", device);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->vendorId, 0x1234);
    EXPECT_EQ(again->productId, 0x5678);
    Client host(server.port());
    ASSERT_EQ(host.import("1-1"), 0u);
    EXPECT_EQ(get16(host.device, 0x12E), 0x5678);
    host.submit(1, 0, kGetDeviceDescriptor);
    const Reply reply = receiveReply(host, true);
    EXPECT_EQ(reply.status, 0);
    ASSERT_EQ(reply.data.size(), 18u);
    EXPECT_EQ(reply.data[10] | reply.data[11] << 8, 0x5678);
}

} // namespace
