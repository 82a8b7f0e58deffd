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

ControlResult writeRam(Board& board, std::uint16_t address, std::vector<std::uint8_t> bytes)
{
    return board.control({kVendorOut, 0xA0, address, 0, static_cast<std::uint16_t>(bytes.size())}, bytes);
}

std::vector<std::uint8_t> readRam(Board& board, std::uint16_t address, std::uint16_t length)
{
    std::vector<std::uint8_t> bytes(length);
    const ControlResult result = board.control({kVendorIn, 0xA0, address, 0, length}, bytes);
    EXPECT_EQ(result.status, TransferStatus::Ok);
    EXPECT_EQ(result.transferred, length);
    return bytes;
}

std::unique_ptr<Board> poweredBoard(std::optional<EepromPart> part, std::vector<std::uint8_t> eeprom,
                                    bool usbcsBit6 = false)
{
    BoardSettings settings;
    settings.eeprom = part;
    settings.chip.usbcsBit6 = usbcsBit6;
    auto board = std::make_unique<Board>(settings, std::move(eeprom));
    board->powerUp();
    return board;
}

struct PowerUpCase {
    const char* name;
    std::optional<EepromPart> part;
    std::vector<std::uint8_t> eeprom;
    bool eepromDead;
    UsbIds ids;
    std::uint8_t i2csIdBits;
};

class PowerUp : public ::testing::TestWithParam<PowerUpCase> {};

TEST_P(PowerUp, BootRomTakesTheIdentityFromAValidHeaderOnly)
{
    const PowerUpCase& c = GetParam();
    BoardSettings settings;
    settings.eeprom = c.part;
    Board board(settings, c.eeprom);
    if (c.eepromDead)
        board.eeprom()->setResponding(false);
    board.powerUp();

    EXPECT_EQ(board.ids().vendorId, c.ids.vendorId);
    EXPECT_EQ(board.ids().productId, c.ids.productId);
    EXPECT_EQ(board.ids().deviceId, c.ids.deviceId);
    EXPECT_EQ(readRam(board, fx2::reg::I2CS, 1)[0] & (fx2::reg::I2CS_ID1 | fx2::reg::I2CS_ID0), c.i2csIdBits);
}

const std::vector<std::uint8_t> kHeader = bootHeaderFor(kTestIds);

std::vector<std::uint8_t> withFirstByteZero(std::vector<std::uint8_t> header)
{
    header[0] = 0x00;
    return header;
}

INSTANTIATE_TEST_SUITE_P(Headers, PowerUp,
                         ::testing::Values(PowerUpCase{"HeaderOneByteAddress", k24C02, kHeader, false, kTestIds,
                                                       fx2::reg::I2CS_ID0},
                                           PowerUpCase{"HeaderTwoByteAddress", k24C64, bootHeaderFor(kOtherTestIds),
                                                       false, kOtherTestIds, fx2::reg::I2CS_ID1},
                                           PowerUpCase{"NoEeprom", std::nullopt, {}, false, kDefaultIds, 0},
                                           PowerUpCase{"DeadEeprom", k24C02, kHeader, true, kDefaultIds, 0},
                                           PowerUpCase{"ErasedHeader", k24C02, std::vector<std::uint8_t>(8, 0xFF),
                                                       false, kDefaultIds, fx2::reg::I2CS_ID0},
                                           PowerUpCase{"FirstByteZero", k24C64, withFirstByteZero(kHeader), false,
                                                       kDefaultIds, fx2::reg::I2CS_ID1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardHost, FirmwareLoadRequestReadsAndWritesRamAndScratch)
{
    const auto owned = poweredBoard(k24C02, kHeader);
    Board& board = *owned;
    const std::vector<std::uint8_t> bytes{0x00, 0x01, 0xFE, 0x7F, 0x80, 0x00};

    ASSERT_EQ(writeRam(board, 0x3FFA, bytes).status, TransferStatus::Ok);
    ASSERT_EQ(writeRam(board, 0xE1F0, bytes).status, TransferStatus::Ok);

    EXPECT_EQ(readRam(board, 0x3FFA, 6), bytes);
    EXPECT_EQ(readRam(board, 0xE1F0, 6), bytes);
}

TEST(BoardHost, CoreIsHeldAfterPowerUpAndOnlyCpucsIsWritableAmongRegisters)
{
    const auto owned = poweredBoard(k24C02, kHeader);
    Board& board = *owned;
    EXPECT_EQ(readRam(board, fx2::reg::CPUCS, 1)[0] & fx2::reg::CPUCS_8051RES, fx2::reg::CPUCS_8051RES);

    writeRam(board, fx2::reg::USBCS, {fx2::reg::USBCS_RENUM});
    EXPECT_FALSE(board.chip().renumerated());
    EXPECT_EQ(readRam(board, fx2::reg::USBCS, 1)[0] & fx2::reg::USBCS_RENUM, 0);
}

TEST(BoardHost, UsbcsBit6IsTheBoardsSetting)
{
    for (const bool bit6 : {false, true}) {
        const auto board = poweredBoard(k24C02, kHeader, bit6);
        EXPECT_EQ((readRam(*board, fx2::reg::USBCS, 1)[0] & 0x40) != 0, bit6);
    }
}

TEST(BoardHost, VendorRequestsOtherThanFirmwareLoadStallWhileRenumIsClear)
{
    const auto owned = poweredBoard(k24C02, kHeader, true);
    Board& board = *owned;
    for (const std::uint8_t request : {0x01, 0xA1, 0xFF}) {
        std::vector<std::uint8_t> data(2);
        EXPECT_EQ(board.control({kVendorIn, request, 3, 0, 2}, data).status, TransferStatus::Stall) << +request;
        EXPECT_EQ(board.control({kVendorOut, request, 3, 0, 2}, data).status, TransferStatus::Stall) << +request;
    }
}

TEST(BoardHost, DefaultDeviceDescribesTheIdentityOfThePowerUp)
{
    const auto owned = poweredBoard(k24C02, kHeader);
    Board& board = *owned;
    std::vector<std::uint8_t> descriptor(18);
    const ControlResult result = board.control({0x80, 6, 0x0100, 0, 18}, descriptor);

    ASSERT_EQ(result.status, TransferStatus::Ok);
    EXPECT_EQ(result.transferred, 18u);
    EXPECT_EQ(descriptor[8] | descriptor[9] << 8, kTestIds.vendorId);
    EXPECT_EQ(descriptor[10] | descriptor[11] << 8, kTestIds.productId);
    EXPECT_EQ(descriptor[12] | descriptor[13] << 8, kTestIds.deviceId);
    EXPECT_EQ(descriptor[7], 64) << "bMaxPacketSize0";
}

TEST(BoardHost, ReplugTakesTheNewHeaderAndLosesRam)
{
    const auto owned = poweredBoard(k24C02, kHeader);
    Board& board = *owned;
    writeRam(board, 0x0100, {0xAA, 0x55, 0xAA, 0x55});
    board.eeprom()->store(0, bootHeaderFor(kOtherTestIds));
    EXPECT_EQ(board.ids().productId, kTestIds.productId) << "the identity is fixed at power-up";

    board.powerDown();
    EXPECT_EQ(board.control({kVendorIn, 0xA0, 0, 0, 0}, {}).status, TransferStatus::NoDevice);
    board.powerUp();

    EXPECT_EQ(board.ids().vendorId, kOtherTestIds.vendorId);
    EXPECT_EQ(board.ids().productId, kOtherTestIds.productId);
    EXPECT_NE(readRam(board, 0x0100, 4), (std::vector<std::uint8_t>{0xAA, 0x55, 0xAA, 0x55}));
    EXPECT_EQ(readRam(board, fx2::reg::CPUCS, 1)[0] & fx2::reg::CPUCS_8051RES, fx2::reg::CPUCS_8051RES);
}

// MOV DPTR,#0x3000; MOV A,#0x5A; MOVX @DPTR,A; then MOV DPTR,#CPUCS; MOV A,#cpucs;
// MOVX @DPTR,A; SJMP $
std::vector<std::uint8_t> markAndSetClock(std::uint8_t cpucs)
{
    return {0x90, 0x30, 0x00, 0x74, 0x5A, 0xF0, 0x90, 0xE6, 0x00, 0x74, cpucs, 0xF0, 0x80, 0xFE};
}

TEST(BoardHost, ReleasingTheCoreRunsTheLoadedCodeFromAddressZero)
{
    const auto owned = poweredBoard(k24C02, kHeader);
    Board& board = *owned;
    writeRam(board, fx2::reg::CPUCS, {fx2::reg::CPUCS_8051RES});
    writeRam(board, 0x0000, markAndSetClock(fx2::reg::CPUCS_CLKOE));
    writeRam(board, 0x3000, {0x00});
    board.advance(1ms);
    EXPECT_EQ(readRam(board, 0x3000, 1)[0], 0x00) << "a held core runs nothing";

    writeRam(board, fx2::reg::CPUCS, {0x00});
    board.advance(1ms);
    EXPECT_EQ(readRam(board, 0x3000, 1)[0], 0x5A);
}

struct ClockCase {
    std::uint8_t cpucs;
    std::uint64_t cyclesPerMillisecond;
};

class ClockSpeed : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockSpeed, ClkspdSetsMachineCyclesPerSimulatedTime)
{
    const auto owned = poweredBoard(k24C02, kHeader);
    Board& board = *owned;
    writeRam(board, 0x0000, markAndSetClock(GetParam().cpucs));
    writeRam(board, fx2::reg::CPUCS, {0x00});
    board.advance(1ms); // the program has set the clock long before this ends

    const std::uint64_t before = board.chip().core().cycles();
    board.advance(10ms);
    const std::uint64_t cycles = board.chip().core().cycles() - before;
    EXPECT_NEAR(static_cast<double>(cycles), 10.0 * static_cast<double>(GetParam().cyclesPerMillisecond), 8.0);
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
    const char* name;
    std::vector<std::uint8_t> program;
    bool skipped;
};

class WaitingLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(WaitingLoop, IsSkippedOnlyWhenNothingCanChange)
{
    const auto owned = poweredBoard(k24C02, kHeader);
    Board& board = *owned;
    writeRam(board, fx2::reg::CPUCS, {fx2::reg::CPUCS_8051RES});
    writeRam(board, 0x0000, GetParam().program);
    writeRam(board, 0x1000, {0x00});
    writeRam(board, fx2::reg::CPUCS, {0x00});
    const std::uint64_t instructionsBefore = board.chip().core().instructions();
    const std::uint64_t cyclesBefore = board.chip().core().cycles();

    board.advance(100ms);

    const std::uint64_t instructions = board.chip().core().instructions() - instructionsBefore;
    EXPECT_NEAR(static_cast<double>(board.chip().core().cycles() - cyclesBefore), 300'000.0, 300.0)
        << "12 MHz, four clocks a cycle, whether run or skipped";
    if (GetParam().skipped) {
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
                         [](const auto& info) { return std::string(info.param.name); });
