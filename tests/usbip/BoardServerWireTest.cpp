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
        ASSERT_EQ(boards.command("plug 0 old"), "ok");
        ASSERT_EQ(boards.command("plug 1 old"), "ok");
        ASSERT_THAT(boards.track(), ElementsAre("offered 0 1-1 0547:5107", "offered 1 1-2 0547:5107"));
        ASSERT_EQ(first.import("1-1"), 0u);
        ASSERT_EQ(second.import("1-2"), 0u);
    }

    sim::Board& board(unsigned index) { return boards.rack().board(index); }

    // One transfer on the first board's import, with its reply.
    Reply transfer(const sim::SetupPacket& setup, const std::vector<std::uint8_t>& out = {})
    {
        first.submit(++seqnum, 0, setup, out);
        return receiveReply(first, setup.isIn());
    }

    void expectSecondBoardAnswers()
    {
        second.submit(900, 0, kDeviceDescriptor);
        const Reply reply = receiveReply(second, true);
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.data.size(), USB_DT_DEVICE_LENGTH);
        Client lister(boards.port());
        lister.send({0x01, 0x11, 0x80, 0x05, 0, 0, 0, 0});
        EXPECT_EQ(get32(lister.receive(12), 8), 2u) << "the server lists both boards";
    }

    boardserver::BoardServer boards{0, false, rack::HelperFirmware()};
    Client first{boards.port()};
    Client second{boards.port()};
    std::uint32_t seqnum = 0;
};

// Reads outside RAM, scratch RAM and the registers the chip has: 0x00 for each byte there.
struct OutOfReachRead {
    std::uint16_t address;
    std::uint16_t length;
    std::size_t readable; // leading bytes the chip has
};

class OutOfReachReads : public BoardServerWireTest, public ::testing::WithParamInterface<OutOfReachRead> {};

TEST_P(OutOfReachReads, AnswerZerosAreRecordedAndHarmNoBoard)
{
    const OutOfReachRead read = GetParam();
    const std::vector<std::uint8_t> ramBefore(board(0).chip().ram().begin(), board(0).chip().ram().end());

    const Reply reply = transfer({kVendorIn, FX2_REQ_RAM, read.address, 0, read.length});

    ASSERT_EQ(reply.status, 0);
    ASSERT_EQ(reply.data.size(), read.length);
    for (std::size_t at = 0; at < read.readable; ++at)
        EXPECT_EQ(reply.data[at], ramBefore[read.address + at]) << at;
    std::lock_guard lock(boards.rack().mutex());
    const auto& recorded = board(0).chip().hostOutOfReach();
    if (read.address >= fx2::reg::CPUCS) {
        EXPECT_GT(recorded.reads, 0u) << "unmodelled registers in the page";
    } else {
        EXPECT_TRUE(std::all_of(reply.data.begin() + static_cast<std::ptrdiff_t>(read.readable), reply.data.end(),
                                [](std::uint8_t byte) { return byte == 0; }));
        EXPECT_EQ(recorded.reads, read.length - read.readable);
    }
}

INSTANTIATE_TEST_SUITE_P(Reach, OutOfReachReads,
                         ::testing::Values(OutOfReachRead{0x3F00, 512, 256}, OutOfReachRead{0x4000, 64, 0},
                                           OutOfReachRead{0x8000, 64, 0}, OutOfReachRead{0xE200, 64, 0},
                                           OutOfReachRead{0xE600, 256, 0}));

TEST_P(OutOfReachReads, LeaveTheNextBoardAnswering)
{
    transfer({kVendorIn, FX2_REQ_RAM, GetParam().address, 0, GetParam().length});
    expectSecondBoardAnswers();
    EXPECT_EQ(transfer(kDeviceDescriptor).status, 0) << "and the board asked";
}

TEST_F(BoardServerWireTest, WritesOutOfReachAreDroppedAndRecorded)
{
    const std::vector<std::uint8_t> held(256, 0x01);
    const std::vector<std::uint8_t> pattern(16, 0x5A);
    EXPECT_EQ(transfer({kVendorOut, FX2_REQ_RAM, 0x3FF8, 0, 16}, pattern).status, 0);
    EXPECT_EQ(transfer({kVendorOut, FX2_REQ_RAM, 0x8000, 0, 16}, pattern).status, 0);
    EXPECT_EQ(transfer({kVendorOut, FX2_REQ_RAM, 0xE200, 0, 16}, pattern).status, 0);
    EXPECT_EQ(transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 256}, held).status, 0);

    std::lock_guard lock(boards.rack().mutex());
    EXPECT_EQ(board(0).chip().ram()[0x3FFF], 0x5A) << "the part inside RAM is written";
    const auto& recorded = board(0).chip().hostOutOfReach();
    EXPECT_EQ(recorded.writes, 8u + 16 + 16 + 255);
    EXPECT_EQ(recorded.lastAddress, 0xE6FF);
    EXPECT_TRUE(board(0).chip().coreHeld()) << "CPUCS, the one register it can write";
}

// CLKSPD = 11 is reserved: the write counts, the clock stays, the hold bit takes effect.
TEST_F(BoardServerWireTest, AReservedClockSpeedIsRecordedAndKeepsTheClock)
{
    const std::uint8_t reserved = fx2::reg::CPUCS_CLKSPD | fx2::reg::CPUCS_8051RES;
    EXPECT_EQ(transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {reserved}).status, 0);
    {
        std::lock_guard lock(boards.rack().mutex());
        EXPECT_EQ(board(0).chip().reservedClockWrites(), 1u);
        EXPECT_EQ(board(0).chip().cpuClockMHz(), 12u);
        EXPECT_TRUE(board(0).chip().coreHeld());
    }
    expectSecondBoardAnswers();
}

// 20 NOPs, then a write to EP2CFG (0xE612), which the simulator does not model.
TEST_F(BoardServerWireTest, AFirmwareTouchingAnUnmodelledRegisterStopsItsBoardAlone)
{
    std::vector<std::uint8_t> program{0x90, 0xE6, 0x12, 0x74, 0xA2, 0xF0, 0x80, 0xFE};
    program.insert(program.begin(), 20, 0x00);
    ASSERT_EQ(transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {1}).status, 0);
    ASSERT_EQ(transfer({kVendorOut, FX2_REQ_RAM, 0, 0, static_cast<std::uint16_t>(program.size())}, program).status, 0);
    EXPECT_EQ(transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {0}).status, -71)
        << "the release, during which the core met the register, fails alone";
    {
        std::lock_guard lock(boards.rack().mutex());
        EXPECT_THAT(board(0).refusal(), ::testing::HasSubstr("0xE612"));
        EXPECT_THAT(board(0).refusal(), ::testing::HasSubstr("PC 0x001A"));
        EXPECT_TRUE(board(0).chip().coreStopped());
    }
    first.submit(50, 0, kDeviceDescriptor);
    EXPECT_TRUE(first.quiet()) << "the stopped board answers nothing more";
    expectSecondBoardAnswers();
}

// An unplug and a replug between two looks are still a departure and an arrival.
TEST_F(BoardServerWireTest, APlugCycleBetweenTwoLooksEndsTheImport)
{
    ASSERT_EQ(boards.command("unplug 0"), "ok");
    ASSERT_EQ(boards.command("replug 0"), "ok");
    EXPECT_THAT(boards.track(), ElementsAre("left 0 1-1"));
    EXPECT_TRUE(first.receive(48).empty()) << "the import has ended";
    EXPECT_THAT(boards.track(), ElementsAre("offered 0 1-1 0547:5107"));
    EXPECT_THAT(boards.track(), ::testing::IsEmpty());
    Client again(boards.port());
    EXPECT_EQ(again.import("1-1"), 0u);
    expectSecondBoardAnswers();
}

// A firmware that renumerates by itself 50 ms after its load, with no request in between: the
// board runs in real time, leaves, and is offered again as its new device.
TEST_F(BoardServerWireTest, AFirmwareRenumeratesWithNoHostRequestInBetween)
{
    ASSERT_EQ(transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {1}).status, 0);
    for (const sim::FirmwareChunk& chunk : sim::testProgram("delayed_renumeration"))
        for (std::size_t at = 0; at < chunk.bytes.size(); at += 64) {
            const std::vector<std::uint8_t> piece(
                chunk.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                chunk.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 64, chunk.bytes.size())));
            ASSERT_EQ(transfer({kVendorOut, FX2_REQ_RAM, static_cast<std::uint16_t>(chunk.address + at), 0,
                                static_cast<std::uint16_t>(piece.size())},
                               piece)
                          .status,
                      0);
        }
    ASSERT_EQ(transfer({kVendorOut, FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1}, {0}).status, 0);

    std::vector<std::string> changes;
    for (int look = 0;
         look < 250 && std::find(changes.begin(), changes.end(), "offered 0 1-1 1234:5678") == changes.end(); ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const std::string& change : boards.track())
            changes.push_back(change);
    }
    EXPECT_THAT(changes, ElementsAre("left 0 1-1", "offered 0 1-1 1234:5678"));
    EXPECT_TRUE(first.receive(48).empty()) << "the import of the board that left has ended";
    expectSecondBoardAnswers();
}

} // namespace
