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
    sim::ControlResult Control(const sim::SetupPacket& setup, std::span<std::uint8_t> data) override
    {
        std::lock_guard lock(mutex_);
        return board_.Control(setup, data);
    }

private:
    sim::Board& board_;
    std::mutex mutex_;
};

void AdvanceUntilOnTheBus(sim::Board& board)
{
    for (int step = 0; step < 100 && !board.OnBus(); ++step)
        board.Advance(10ms);
}

const sim::SetupPacket kGetDeviceDescriptor{USB_DIR_IN, USB_REQ_GET_DESCRIPTOR, USB_DT_DEVICE << 8, 0, 18};

TEST(UsbipRenumeration, TheImportEndsAndTheDeviceIsOfferedAgainWithItsNewIdentity)
{
    sim::BoardSettings settings;
    settings.Eeprom = sim::k24C02;
    sim::Board board(settings, sim::BootHeaderFor(sim::kTestIds));
    board.PowerUp();
    board.SettleConnection();
    const auto device = std::make_shared<BoardDevice>(board);
    usbip::Server server{0};
    ASSERT_EQ(server.Offer("1-1", device).value().ProductId, sim::kTestIds.ProductId);
    Client client(server.Port());
    ASSERT_EQ(client.Import("1-1"), 0u);

    ASSERT_EQ(sim::LoadFirmware(board, sim::TestProgram("renumerating_device")).Status, sim::TransferStatus::Ok);
    board.Advance(1ms);
    client.Submit(1, 0, kGetDeviceDescriptor);
    EXPECT_TRUE(client.Receive(48).empty()) << "the host sees the device unplugged";
    EXPECT_FALSE(server.Offered("1-1"));

    AdvanceUntilOnTheBus(board);
    const auto again = server.Offer("1-1", device);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->VendorId, 0x1234);
    EXPECT_EQ(again->ProductId, 0x5678);
    Client host(server.Port());
    ASSERT_EQ(host.Import("1-1"), 0u);
    EXPECT_EQ(Get16(host.Device, 0x12E), 0x5678);
    host.Submit(1, 0, kGetDeviceDescriptor);
    const Reply reply = ReceiveReply(host, true);
    EXPECT_EQ(reply.Status, 0);
    ASSERT_EQ(reply.Data.size(), 18u);
    EXPECT_EQ(reply.Data[10] | reply.Data[11] << 8, 0x5678);
}

} // namespace
