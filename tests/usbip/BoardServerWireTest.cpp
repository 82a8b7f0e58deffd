// SPDX-License-Identifier: MIT
// kv4810-board-server's boards over the wire, as other FX2 tools and a misbehaving client reach
// them: requests outside what the chip gives the host, a firmware that touches what the
// simulator does not model, and a board pulled and put back between two looks. Whatever one
// board meets, the server and the board beside it go on answering.
#include "BoardServer.h"
#include "FirmwareLoad.h"
#include "Fx2Registers.h"
#include "HelperFirmware.h"
#include "TestPrograms.h"
#include "UsbipTestClient.h"
#include "fx2_boot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace usbip::client;
using ::testing::ElementsAre;

constexpr std::uint8_t kVendorIn = USB_DIR_IN | USB_TYPE_VENDOR;
constexpr std::uint8_t kVendorOut = USB_TYPE_VENDOR;
const sim::SetupPacket kDeviceDescriptor{USB_DIR_IN, USB_REQ_GET_DESCRIPTOR, USB_DT_DEVICE << 8, 0,
                                         USB_DT_DEVICE_LENGTH};

class BoardServerWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both held in reset, as the chip comes up; index 0 on the 16 KB part.
        ASSERT_EQ(boards_.Command("plug 0 old"), "ok");
        ASSERT_EQ(boards_.Command("plug 1 old"), "ok");
        ASSERT_THAT(boards_.Track(), ElementsAre("offered 0 1-1 0547:5107", "offered 1 1-2 0547:5107"));
        ASSERT_EQ(first_.Import("1-1"), 0u);
        ASSERT_EQ(second_.Import("1-2"), 0u);
    }

    sim::Board& Board(unsigned index) { return boards_.Rack().Board(index); }

    // One transfer on the first board's import, with its reply.
    Reply Transfer(const sim::SetupPacket& setup, const std::vector<std::uint8_t>& out = {})
    {
        first_.Submit(++seqnum_, 0, setup, out);
        return ReceiveReply(first_, setup.IsIn());
    }

    void ExpectSecondBoardAnswers()
    {
        second_.Submit(900, 0, kDeviceDescriptor);
        const Reply reply = ReceiveReply(second_, true);
        EXPECT_EQ(reply.Status, 0);
        EXPECT_EQ(reply.Data.size(), USB_DT_DEVICE_LENGTH);
        Client lister(boards_.Port());
        lister.Send({0x01, 0x11, 0x80, 0x05, 0, 0, 0, 0});
        EXPECT_EQ(Get32(lister.Receive(12), 8), 2u) << "the server lists both boards";
    }

    boardserver::BoardServer boards_{0, false, rack::HelperFirmware()};
    Client first_{boards_.Port()};
    Client second_{boards_.Port()};
    std::uint32_t seqnum_ = 0;
};

// Reads outside RAM, scratch RAM and the registers the chip has: 0x00 for each byte there.
struct OutOfReachRead {
    std::uint16_t Address;
    std::uint16_t Length;
    std::size_t Readable; // leading bytes the chip has
};

class OutOfReachReads : public BoardServerWireTest, public ::testing::WithParamInterface<OutOfReachRead> {};

TEST_P(OutOfReachReads, AnswerZerosAreRecordedAndHarmNoBoard)
{
    const OutOfReachRead read = GetParam();
    const std::vector<std::uint8_t> ramBefore(Board(0).Chip().Ram().begin(), Board(0).Chip().Ram().end());

    const Reply reply = Transfer({kVendorIn, FX2_REQ_RAM, read.Address, 0, read.Length});

    ASSERT_EQ(reply.Status, 0);
    ASSERT_EQ(reply.Data.size(), read.Length);
    for (std::size_t at = 0; at < read.Readable; ++at)
        EXPECT_EQ(reply.Data[at], ramBefore[read.Address + at]) << at;
    std::lock_guard lock(boards_.Rack().Mutex());
    const auto& recorded = Board(0).Chip().HostOutOfReach();
    if (read.Address >= fx2::reg::CPUCS) {
        EXPECT_GT(recorded.Reads, 0u) << "unmodelled registers in the page";
    } else {
        EXPECT_TRUE(std::all_of(reply.Data.begin() + static_cast<std::ptrdiff_t>(read.Readable), reply.Data.end(),
                                [](std::uint8_t byte) { return byte == 0; }));
        EXPECT_EQ(recorded.Reads, read.Length - read.Readable);
    }
}

INSTANTIATE_TEST_SUITE_P(Reach, OutOfReachReads,
                         ::testing::Values(OutOfReachRead{0x3F00, 512, 256}, OutOfReachRead{0x4000, 64, 0},
                                           OutOfReachRead{0x8000, 64, 0}, OutOfReachRead{0xE200, 64, 0},
                                           OutOfReachRead{0xE600, 256, 0}));

TEST_P(OutOfReachReads, LeaveTheNextBoardAnswering)
{
    Transfer({kVendorIn, FX2_REQ_RAM, GetParam().Address, 0, GetParam().Length});
    ExpectSecondBoardAnswers();
    EXPECT_EQ(Transfer(kDeviceDescriptor).Status, 0) << "and the board asked";
}

TEST_F(BoardServerWireTest, WritesOutOfReachAreDroppedAndRecorded)
{
    const std::vector<std::uint8_t> held(256, 0x01);
    const std::vector<std::uint8_t> pattern(16, 0x5A);
    EXPECT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, 0x3FF8, 0, 16}, pattern).Status, 0);
    EXPECT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, 0x8000, 0, 16}, pattern).Status, 0);
    EXPECT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, 0xE200, 0, 16}, pattern).Status, 0);
    EXPECT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 256}, held).Status, 0);

    std::lock_guard lock(boards_.Rack().Mutex());
    EXPECT_EQ(Board(0).Chip().Ram()[0x3FFF], 0x5A) << "the part inside RAM is written";
    const auto& recorded = Board(0).Chip().HostOutOfReach();
    EXPECT_EQ(recorded.Writes, 8u + 16 + 16 + 255);
    EXPECT_EQ(recorded.LastAddress, 0xE6FF);
    EXPECT_TRUE(Board(0).Chip().CoreHeld()) << "CPUCS, the one register it can write";
}

// CLKSPD = 11 is reserved: the write counts, the clock stays, the hold bit takes effect.
TEST_F(BoardServerWireTest, AReservedClockSpeedIsRecordedAndKeepsTheClock)
{
    const std::uint8_t reserved = fx2::reg::CPUCS_CLKSPD | fx2::reg::CPUCS_8051RES;
    EXPECT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {reserved}).Status, 0);
    {
        std::lock_guard lock(boards_.Rack().Mutex());
        EXPECT_EQ(Board(0).Chip().ReservedClockWrites(), 1u);
        EXPECT_EQ(Board(0).Chip().CpuClockMHz(), 12u);
        EXPECT_TRUE(Board(0).Chip().CoreHeld());
    }
    ExpectSecondBoardAnswers();
}

// 20 NOPs, then a write to EP2CFG (0xE612), which the simulator does not model.
TEST_F(BoardServerWireTest, AFirmwareTouchingAnUnmodelledRegisterStopsItsBoardAlone)
{
    std::vector<std::uint8_t> program{0x90, 0xE6, 0x12, 0x74, 0xA2, 0xF0, 0x80, 0xFE};
    program.insert(program.begin(), 20, 0x00);
    ASSERT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {1}).Status, 0);
    ASSERT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, 0, 0, static_cast<std::uint16_t>(program.size())}, program).Status, 0);
    EXPECT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {0}).Status, -71)
        << "the release, during which the core met the register, fails alone";
    {
        std::lock_guard lock(boards_.Rack().Mutex());
        EXPECT_THAT(Board(0).Refusal(), ::testing::HasSubstr("0xE612"));
        EXPECT_THAT(Board(0).Refusal(), ::testing::HasSubstr("PC 0x001A"));
        EXPECT_TRUE(Board(0).Chip().CoreStopped());
    }
    first_.Submit(50, 0, kDeviceDescriptor);
    EXPECT_TRUE(first_.Quiet()) << "the stopped board answers nothing more";
    ExpectSecondBoardAnswers();
}

// An unplug and a replug between two looks are still a departure and an arrival.
TEST_F(BoardServerWireTest, APlugCycleBetweenTwoLooksEndsTheImport)
{
    ASSERT_EQ(boards_.Command("unplug 0"), "ok");
    ASSERT_EQ(boards_.Command("replug 0"), "ok");
    EXPECT_THAT(boards_.Track(), ElementsAre("left 0 1-1"));
    EXPECT_TRUE(first_.Receive(48).empty()) << "the import has ended";
    EXPECT_THAT(boards_.Track(), ElementsAre("offered 0 1-1 0547:5107"));
    EXPECT_THAT(boards_.Track(), ::testing::IsEmpty());
    Client again(boards_.Port());
    EXPECT_EQ(again.Import("1-1"), 0u);
    ExpectSecondBoardAnswers();
}

// A firmware that renumerates by itself 50 ms after its load, with no request in between: the
// board runs in real time, leaves, and is offered again as its new device.
TEST_F(BoardServerWireTest, AFirmwareRenumeratesWithNoHostRequestInBetween)
{
    ASSERT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {1}).Status, 0);
    for (const sim::FirmwareChunk& chunk : sim::TestProgram("delayed_renumeration"))
        for (std::size_t at = 0; at < chunk.Bytes.size(); at += 64) {
            const std::vector<std::uint8_t> piece(
                chunk.Bytes.begin() + static_cast<std::ptrdiff_t>(at),
                chunk.Bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 64, chunk.Bytes.size())));
            ASSERT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, static_cast<std::uint16_t>(chunk.Address + at), 0,
                                static_cast<std::uint16_t>(piece.size())},
                               piece)
                          .Status,
                      0);
        }
    ASSERT_EQ(Transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {0}).Status, 0);

    std::vector<std::string> changes;
    for (int look = 0;
         look < 250 && std::find(changes.begin(), changes.end(), "offered 0 1-1 1234:5678") == changes.end(); ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const std::string& change : boards_.Track())
            changes.push_back(change);
    }
    EXPECT_THAT(changes, ElementsAre("left 0 1-1", "offered 0 1-1 1234:5678"));
    EXPECT_TRUE(first_.Receive(48).empty()) << "the import of the board that left has ended";
    ExpectSecondBoardAnswers();
}

} // namespace
