// SPDX-License-Identifier: MIT
// The host's side of a board whose core runs no firmware of its own (or only a few bytes).
#include "Board.h"
#include "BootRom.h"
#include "Fx2Registers.h"
#include "TestIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sim;
using namespace std::chrono_literals;

constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint8_t kVendorOut = 0x40;

ControlResult WriteRam(Board& board, std::uint16_t address, std::vector<std::uint8_t> bytes)
{
    return board.Control({kVendorOut, 0xA0, address, 0, static_cast<std::uint16_t>(bytes.size())}, bytes);
}

std::vector<std::uint8_t> ReadRam(Board& board, std::uint16_t address, std::uint16_t length)
{
    std::vector<std::uint8_t> bytes(length);
    const ControlResult result = board.Control({kVendorIn, 0xA0, address, 0, length}, bytes);
    EXPECT_EQ(result.Status, TransferStatus::Ok);
    EXPECT_EQ(result.Transferred, length);
    return bytes;
}

std::unique_ptr<Board> PoweredBoard(std::optional<EepromPart> part, std::vector<std::uint8_t> eeprom,
                                    bool usbcsBit6 = false)
{
    BoardSettings settings;
    settings.Eeprom = part;
    settings.Chip.UsbcsBit6 = usbcsBit6;
    auto board = std::make_unique<Board>(settings, std::move(eeprom));
    board->PowerUp();
    return board;
}

struct PowerUpCase {
    const char* Name;
    std::optional<EepromPart> Part;
    std::vector<std::uint8_t> Eeprom;
    bool EepromDead;
    UsbIds Ids;
    std::uint8_t I2csIdBits;
};

class PowerUp : public ::testing::TestWithParam<PowerUpCase> {};

TEST_P(PowerUp, BootRomTakesTheIdentityFromAValidHeaderOnly)
{
    const PowerUpCase& c = GetParam();
    BoardSettings settings;
    settings.Eeprom = c.Part;
    Board board(settings, c.Eeprom);
    if (c.EepromDead)
        board.Eeprom()->SetResponding(false);
    board.PowerUp();

    EXPECT_EQ(board.Ids().VendorId, c.Ids.VendorId);
    EXPECT_EQ(board.Ids().ProductId, c.Ids.ProductId);
    EXPECT_EQ(board.Ids().DeviceId, c.Ids.DeviceId);
    EXPECT_EQ(ReadRam(board, fx2::reg::I2CS, 1)[0] & (fx2::reg::I2CS_ID1 | fx2::reg::I2CS_ID0), c.I2csIdBits);
}

const std::vector<std::uint8_t> kHeader = BootHeaderFor(kTestIds);

std::vector<std::uint8_t> WithFirstByteZero(std::vector<std::uint8_t> header)
{
    header[0] = 0x00;
    return header;
}

INSTANTIATE_TEST_SUITE_P(Headers, PowerUp,
                         ::testing::Values(PowerUpCase{"HeaderOneByteAddress", k24C02, kHeader, false, kTestIds,
                                                       fx2::reg::I2CS_ID0},
                                           PowerUpCase{"HeaderTwoByteAddress", k24C64, BootHeaderFor(kOtherTestIds),
                                                       false, kOtherTestIds, fx2::reg::I2CS_ID1},
                                           PowerUpCase{"NoEeprom", std::nullopt, {}, false, kDefaultIds, 0},
                                           PowerUpCase{"DeadEeprom", k24C02, kHeader, true, kDefaultIds, 0},
                                           PowerUpCase{"ErasedHeader", k24C02, std::vector<std::uint8_t>(8, 0xFF),
                                                       false, kDefaultIds, fx2::reg::I2CS_ID0},
                                           PowerUpCase{"FirstByteZero", k24C64, WithFirstByteZero(kHeader), false,
                                                       kDefaultIds, fx2::reg::I2CS_ID1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BoardHost, FirmwareLoadRequestReadsAndWritesRamAndScratch)
{
    const auto owned = PoweredBoard(k24C02, kHeader);
    Board& board = *owned;
    const std::vector<std::uint8_t> bytes{0x00, 0x01, 0xFE, 0x7F, 0x80, 0x00};

    ASSERT_EQ(WriteRam(board, 0x3FFA, bytes).Status, TransferStatus::Ok);
    ASSERT_EQ(WriteRam(board, 0xE1F0, bytes).Status, TransferStatus::Ok);

    EXPECT_EQ(ReadRam(board, 0x3FFA, 6), bytes);
    EXPECT_EQ(ReadRam(board, 0xE1F0, 6), bytes);
}

TEST(BoardHost, CoreIsHeldAfterPowerUpAndOnlyCpucsIsWritableAmongRegisters)
{
    const auto owned = PoweredBoard(k24C02, kHeader);
    Board& board = *owned;
    EXPECT_EQ(ReadRam(board, fx2::reg::CPUCS, 1)[0] & fx2::reg::CPUCS_8051RES, fx2::reg::CPUCS_8051RES);

    WriteRam(board, fx2::reg::USBCS, {fx2::reg::USBCS_RENUM});
    EXPECT_FALSE(board.Chip().Renumerated());
    EXPECT_EQ(ReadRam(board, fx2::reg::USBCS, 1)[0] & fx2::reg::USBCS_RENUM, 0);
}

TEST(BoardHost, UsbcsBit6IsTheBoardsSetting)
{
    for (const bool bit6 : {false, true}) {
        const auto board = PoweredBoard(k24C02, kHeader, bit6);
        EXPECT_EQ((ReadRam(*board, fx2::reg::USBCS, 1)[0] & 0x40) != 0, bit6);
    }
}

TEST(BoardHost, VendorRequestsOtherThanFirmwareLoadStallWhileRenumIsClear)
{
    const auto owned = PoweredBoard(k24C02, kHeader, true);
    Board& board = *owned;
    for (const std::uint8_t request : {0x01, 0xA1, 0xFF}) {
        std::vector<std::uint8_t> data(2);
        EXPECT_EQ(board.Control({kVendorIn, request, 3, 0, 2}, data).Status, TransferStatus::Stall) << +request;
        EXPECT_EQ(board.Control({kVendorOut, request, 3, 0, 2}, data).Status, TransferStatus::Stall) << +request;
    }
}

TEST(BoardHost, DefaultDeviceDescribesTheIdentityOfThePowerUp)
{
    const auto owned = PoweredBoard(k24C02, kHeader);
    Board& board = *owned;
    std::vector<std::uint8_t> descriptor(18);
    const ControlResult result = board.Control({0x80, 6, 0x0100, 0, 18}, descriptor);

    ASSERT_EQ(result.Status, TransferStatus::Ok);
    EXPECT_EQ(result.Transferred, 18u);
    EXPECT_EQ(descriptor[8] | descriptor[9] << 8, kTestIds.VendorId);
    EXPECT_EQ(descriptor[10] | descriptor[11] << 8, kTestIds.ProductId);
    EXPECT_EQ(descriptor[12] | descriptor[13] << 8, kTestIds.DeviceId);
    EXPECT_EQ(descriptor[7], 64) << "bMaxPacketSize0";
}

TEST(BoardHost, ReplugTakesTheNewHeaderAndLosesRam)
{
    const auto owned = PoweredBoard(k24C02, kHeader);
    Board& board = *owned;
    WriteRam(board, 0x0100, {0xAA, 0x55, 0xAA, 0x55});
    board.Eeprom()->Store(0, BootHeaderFor(kOtherTestIds));
    EXPECT_EQ(board.Ids().ProductId, kTestIds.ProductId) << "the identity is fixed at power-up";

    board.PowerDown();
    EXPECT_EQ(board.Control({kVendorIn, 0xA0, 0, 0, 0}, {}).Status, TransferStatus::NoDevice);
    board.PowerUp();

    EXPECT_EQ(board.Ids().VendorId, kOtherTestIds.VendorId);
    EXPECT_EQ(board.Ids().ProductId, kOtherTestIds.ProductId);
    EXPECT_NE(ReadRam(board, 0x0100, 4), (std::vector<std::uint8_t>{0xAA, 0x55, 0xAA, 0x55}));
    EXPECT_EQ(ReadRam(board, fx2::reg::CPUCS, 1)[0] & fx2::reg::CPUCS_8051RES, fx2::reg::CPUCS_8051RES);
}

// MOV DPTR,#0x3000; MOV A,#0x5A; MOVX @DPTR,A; then MOV DPTR,#CPUCS; MOV A,#cpucs;
// MOVX @DPTR,A; SJMP $
std::vector<std::uint8_t> MarkAndSetClock(std::uint8_t cpucs)
{
    return {0x90, 0x30, 0x00, 0x74, 0x5A, 0xF0, 0x90, 0xE6, 0x00, 0x74, cpucs, 0xF0, 0x80, 0xFE};
}

TEST(BoardHost, ReleasingTheCoreRunsTheLoadedCodeFromAddressZero)
{
    const auto owned = PoweredBoard(k24C02, kHeader);
    Board& board = *owned;
    WriteRam(board, fx2::reg::CPUCS, {fx2::reg::CPUCS_8051RES});
    WriteRam(board, 0x0000, MarkAndSetClock(fx2::reg::CPUCS_CLKOE));
    WriteRam(board, 0x3000, {0x00});
    board.Advance(1ms);
    EXPECT_EQ(ReadRam(board, 0x3000, 1)[0], 0x00) << "a held core runs nothing";

    WriteRam(board, fx2::reg::CPUCS, {0x00});
    board.Advance(1ms);
    EXPECT_EQ(ReadRam(board, 0x3000, 1)[0], 0x5A);
}

struct ClockCase {
    std::uint8_t Cpucs;
    std::uint64_t CyclesPerMillisecond;
};

class ClockSpeed : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockSpeed, ClkspdSetsMachineCyclesPerSimulatedTime)
{
    const auto owned = PoweredBoard(k24C02, kHeader);
    Board& board = *owned;
    WriteRam(board, 0x0000, MarkAndSetClock(GetParam().Cpucs));
    WriteRam(board, fx2::reg::CPUCS, {0x00});
    board.Advance(1ms); // the program has set the clock long before this ends

    const std::uint64_t before = board.Chip().Core().Cycles();
    board.Advance(10ms);
    const std::uint64_t cycles = board.Chip().Core().Cycles() - before;
    EXPECT_NEAR(static_cast<double>(cycles), 10.0 * static_cast<double>(GetParam().CyclesPerMillisecond), 8.0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ClockSpeed,
                         ::testing::Values(ClockCase{fx2::reg::CPUCS_CLKOE, 3000},
                                           ClockCase{fx2::reg::CPUCS_CLKOE | 0x08, 6000},
                                           ClockCase{fx2::reg::CPUCS_CLKOE | 0x10, 12000}));

} // namespace

// A core going round a loop that can only change when the bus does is not run instruction by
// instruction while time passes (so that idle boards cost next to nothing), and keeps its
// clock; every loop whose state moves, or that reads what changes with time, is run in full.
struct LoopCase {
    const char* Name;
    std::vector<std::uint8_t> Program;
    bool Skipped;
};

class WaitingLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(WaitingLoop, IsSkippedOnlyWhenNothingCanChange)
{
    const auto owned = PoweredBoard(k24C02, kHeader);
    Board& board = *owned;
    WriteRam(board, fx2::reg::CPUCS, {fx2::reg::CPUCS_8051RES});
    WriteRam(board, 0x0000, GetParam().Program);
    WriteRam(board, 0x1000, {0x00});
    WriteRam(board, fx2::reg::CPUCS, {0x00});
    const std::uint64_t instructionsBefore = board.Chip().Core().Instructions();
    const std::uint64_t cyclesBefore = board.Chip().Core().Cycles();

    board.Advance(100ms);

    const std::uint64_t instructions = board.Chip().Core().Instructions() - instructionsBefore;
    EXPECT_NEAR(static_cast<double>(board.Chip().Core().Cycles() - cyclesBefore), 300'000.0, 300.0)
        << "12 MHz, four clocks a cycle, whether run or skipped";
    if (GetParam().Skipped) {
        EXPECT_LT(instructions, 2'000u);
    } else {
        EXPECT_GT(instructions, 40'000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, WaitingLoop,
                         ::testing::Values(
                             // SJMP $
                             LoopCase{"JumpToItself", {0x80, 0xFE}, true},
                             // MOV DPTR,#USBIRQ; loop: MOVX A,@DPTR; JNB ACC.0,loop; SJMP $
                             LoopCase{"PollsForASetup", {0x90, 0xE6, 0x5D, 0xE0, 0x30, 0xE0, 0xFC, 0x80, 0xFE}, true},
                             // MOV DPTR,#0x1000; loop: MOVX A,@DPTR; INC A; MOVX @DPTR,A; SJMP loop
                             LoopCase{"CountsInXdata", {0x90, 0x10, 0x00, 0xE0, 0x04, 0xF0, 0x80, 0xFB}, false},
                             // loop: INC R0; SJMP loop
                             LoopCase{"CountsInARegister", {0x08, 0x80, 0xFD}, false},
                             // MOV DPTR,#MICROFRAME; loop: MOVX A,@DPTR; CJNE A,#8,loop (never equal)
                             LoopCase{"WatchesTheMicroframe", {0x90, 0xE6, 0x86, 0xE0, 0xB4, 0x08, 0xFC}, false}),
                         [](const auto& info) { return std::string(info.param.Name); });
