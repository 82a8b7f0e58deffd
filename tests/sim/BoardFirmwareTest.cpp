// SPDX-License-Identifier: MIT
// The road of a firmware on a board: power-up, load over 0xA0 with the core held, release,
// then requests that the firmware serves on endpoint 0 and EEPROM work through the I2C master.
#include "Board.h"
#include "BootRom.h"
#include "FirmwareLoad.h"
#include "Fx2Registers.h"
#include "TestIds.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace sim;
using namespace std::chrono_literals;

constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint16_t kStaleSetupFlag = 0x3000;
constexpr std::uint16_t kReceivedCount = 0x3002;
constexpr std::uint16_t kReceived = 0x3100;

std::unique_ptr<Board> BoardRunning(const FirmwareImage& firmware, const EepromPart& part = k24C02)
{
    BoardSettings settings;
    settings.Eeprom = part;
    auto board = std::make_unique<Board>(settings, BootHeaderFor(kTestIds));
    board->PowerUp();
    EXPECT_EQ(LoadFirmware(*board, firmware).Status, TransferStatus::Ok);
    board->Advance(1ms);
    return board;
}

std::vector<std::uint8_t> Ram(Board& board, std::uint16_t address, std::uint16_t length)
{
    std::vector<std::uint8_t> bytes(length);
    EXPECT_EQ(board.Control({kVendorIn, 0xA0, address, 0, length}, bytes).Status, TransferStatus::Ok);
    return bytes;
}

class Ep0Firmware : public ::testing::Test {
protected:
    std::unique_ptr<Board> board_ = BoardRunning(TestProgram("ep0_vendor"));
};

TEST_F(Ep0Firmware, TheRequestThatReleasedTheCoreIsPendingWhenItStarts)
{
    EXPECT_EQ(Ram(*board_, kStaleSetupFlag, 1)[0], 1);
    EXPECT_TRUE(board_->Chip().Renumerated());
}

class Ep0InLengths : public Ep0Firmware, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(Ep0InLengths, VendorInIsServedThroughTheSudavAutovector)
{
    const std::uint16_t length = GetParam();
    std::vector<std::uint8_t> data(length);
    const ControlResult result = board_->Control({kVendorIn, 0xB1, 0xF0, 0, length}, data);

    ASSERT_EQ(result.Status, TransferStatus::Ok);
    ASSERT_EQ(result.Transferred, length);
    for (std::size_t i = 0; i < length; ++i)
        ASSERT_EQ(data[i], static_cast<std::uint8_t>(0xF0 + i)) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Lengths, Ep0InLengths, ::testing::Values(1, 63, 64, 65, 200));

class Ep0OutLengths : public Ep0Firmware, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(Ep0OutLengths, VendorOutDeliversEveryPacketToEp0Buf)
{
    const std::uint16_t length = GetParam();
    std::vector<std::uint8_t> data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<std::uint8_t>(i * 3 + 1);
    const ControlResult result = board_->Control({kVendorOut, 0xB2, 0, 0, length}, data);

    ASSERT_EQ(result.Status, TransferStatus::Ok);
    EXPECT_EQ(result.Transferred, length);
    const auto count = Ram(*board_, kReceivedCount, 2);
    EXPECT_EQ(count[0] | count[1] << 8, length);
    EXPECT_EQ(Ram(*board_, kReceived, length), data);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Ep0OutLengths, ::testing::Values(1, 64, 130));

TEST_F(Ep0Firmware, StallIsAPipeErrorAndTheNextRequestWorks)
{
    std::vector<std::uint8_t> data(4);
    EXPECT_EQ(board_->Control({kVendorIn, 0xB3, 0, 0, 4}, data).Status, TransferStatus::Stall);
    EXPECT_EQ(board_->Control({kVendorOut, 0xB3, 0, 0, 0}, {}).Status, TransferStatus::Stall);
    EXPECT_EQ(board_->Control({kVendorIn, 0xB1, 0, 0, 4}, data).Status, TransferStatus::Ok);
}

TEST_F(Ep0Firmware, UnansweredRequestTimesOutAfterASecondAndTheBoardStillAnswers)
{
    const SimTime before = board_->Now();
    std::vector<std::uint8_t> data(4);
    EXPECT_EQ(board_->Control({kVendorIn, 0xB4, 0, 0, 4}, data).Status, TransferStatus::Timeout);
    EXPECT_GE(board_->Now() - before, Board::kTransferTimeout);

    EXPECT_EQ(Ram(*board_, kStaleSetupFlag, 1).size(), 1u);
    EXPECT_EQ(board_->Control({kVendorIn, 0xB1, 0x10, 0, 4}, data).Status, TransferStatus::Ok);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x10, 0x11, 0x12, 0x13}));
}

TEST_F(Ep0Firmware, ReplugForgetsTheFirmwareAndReportsTheNewHeader)
{
    board_->Eeprom()->Store(0, BootHeaderFor(kOtherTestIds));
    board_->PowerDown();
    board_->PowerUp();

    EXPECT_EQ(board_->Ids().ProductId, kOtherTestIds.ProductId);
    EXPECT_FALSE(board_->Chip().Renumerated());
    std::vector<std::uint8_t> data(4);
    EXPECT_EQ(board_->Control({kVendorIn, 0xB1, 0, 0, 4}, data).Status, TransferStatus::Stall)
        << "the default device answers again";
}

constexpr std::uint16_t kIdBits = 0x3000;
constexpr std::uint16_t kPolls = 0x3001;
constexpr std::uint16_t kReadBack = 0x3003;
constexpr std::uint16_t kAcked = 0x3007;
constexpr std::uint16_t kFinished = 0x30FF;
constexpr std::uint16_t kWordAddress = 0x12;

struct EepromCase {
    EepromPart Part;
    std::uint8_t IdBits;
};

class EepromThroughI2c : public ::testing::TestWithParam<EepromCase> {};

TEST_P(EepromThroughI2c, FirmwareWritesPollsAndReadsBackTheBootEeprom)
{
    const auto board = BoardRunning(TestProgram("eeprom_i2c"), GetParam().Part);
    board->Advance(20ms);

    ASSERT_EQ(Ram(*board, kFinished, 1)[0], 0xA5);
    EXPECT_EQ(Ram(*board, kIdBits, 1)[0], GetParam().IdBits);
    EXPECT_EQ(Ram(*board, kAcked, 1)[0], 1);
    const std::vector<std::uint8_t> pattern{0xDE, 0xAD, 0xBE, 0xEF};
    EXPECT_EQ(Ram(*board, kReadBack, 4), pattern);
    const auto contents = board->Eeprom()->Contents();
    EXPECT_EQ(std::vector<std::uint8_t>(contents.begin() + kWordAddress, contents.begin() + kWordAddress + 4), pattern);
    // Each refused poll costs about 10 bit times at 100 kHz, so tWR (5 ms) takes about 50.
    const auto polls = Ram(*board, kPolls, 2);
    EXPECT_GE(polls[0] | polls[1] << 8, 35);
    EXPECT_LE(polls[0] | polls[1] << 8, 60);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, EepromThroughI2c,
                         ::testing::Values(EepromCase{k24C02, fx2::reg::I2CS_ID0},
                                           EepromCase{k24C64, fx2::reg::I2CS_ID1}),
                         [](const auto& info) { return std::string(info.param.Part.Name); });

} // namespace
