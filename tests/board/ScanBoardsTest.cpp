// SPDX-License-Identifier: MIT
#include "ScanBoards.h"
#include "ScriptedDevices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using board::kNewProductId;
using board::kOldProductId;
using scripted::Board;
using scripted::Call;
using scripted::Op;
using scripted::Reply;
using scripted::ScriptedDevices;

enum class Class { None, Old, New, Corrupt };

struct Case {
    std::string Name;
    scripted::Board Board;
    // A reply that replaces the board's answer to the call at this position among the device's
    // calls (0 = the first QueryDeviceInfo); -1 for none.
    int ReplacedCall;
    Reply Replacement;
    Class Expected;
    std::vector<Op> Calls;
};

Board WithEeprom(std::uint32_t reportedId, std::uint16_t eepromId)
{
    Board board;
    board.ProductId = reportedId;
    board.ControllerByte = HELPER_USBCS_EEPROM_BIT;
    scripted::SetEepromProductId(board, eepromId);
    return board;
}

Board Reporting(std::uint32_t productId, std::uint8_t controllerByte = 0x00)
{
    Board board;
    board.ProductId = productId;
    board.ControllerByte = controllerByte;
    return board;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.Name;
}

const Reply kNoReplacement{};
constexpr auto kQ = Op::QueryDeviceInfo;
constexpr auto kR = Op::VendorRead;

const Case kCases[] = {
    {"QueryFails", Reporting(kOldProductId), 0, Reply{7}, Class::None, {kQ}},
    {"ReportsNewIdAlready", Reporting(kNewProductId), -1, kNoReplacement, Class::None, {kQ}},
    {"ReportsForeignId", Reporting(0x1234, HELPER_USBCS_EEPROM_BIT), -1, kNoReplacement, Class::None, {kQ}},
    {"ControllerReadFails", Reporting(kOldProductId), 1, Reply{9}, Class::Corrupt, {kQ, kR, kQ}},
    {"OldIdBitClear",
     Reporting(kOldProductId, ~HELPER_USBCS_EEPROM_BIT & 0xFF),
     -1,
     kNoReplacement,
     Class::Old,
     {kQ, kR}},
    {"DefaultIdBitClear", Reporting(FX2_DEFAULT_PRODUCT_ID, 0x00), -1, kNoReplacement, Class::Old, {kQ, kR}},
    {"EepromReadFails", WithEeprom(kOldProductId, kOldProductId), 2, Reply{9}, Class::Corrupt, {kQ, kR, kR, kQ}},
    {"EepromOld", WithEeprom(kOldProductId, kOldProductId), -1, kNoReplacement, Class::Old, {kQ, kR, kR}},
    {"EepromOldOnDefaultId",
     WithEeprom(FX2_DEFAULT_PRODUCT_ID, kOldProductId),
     -1,
     kNoReplacement,
     Class::Old,
     {kQ, kR, kR}},
    {"EepromNew", WithEeprom(kOldProductId, kNewProductId), -1, kNoReplacement, Class::New, {kQ, kR, kR}},
    {"EepromNewOnDefaultId",
     WithEeprom(FX2_DEFAULT_PRODUCT_ID, kNewProductId),
     -1,
     kNoReplacement,
     Class::New,
     {kQ, kR, kR}},
    {"EepromDefaultId",
     WithEeprom(kOldProductId, FX2_DEFAULT_PRODUCT_ID),
     -1,
     kNoReplacement,
     Class::Corrupt,
     {kQ, kR, kR}},
    {"EepromErased", WithEeprom(kOldProductId, 0xFFFF), -1, kNoReplacement, Class::Corrupt, {kQ, kR, kR}},
    {"EepromZero", WithEeprom(kOldProductId, 0x0000), -1, kNoReplacement, Class::Corrupt, {kQ, kR, kR}},
    // A short read keeps the reported ID's bytes where nothing was transferred.
    {"ShortReadOneByteKeepsHighByte",
     WithEeprom(kOldProductId, kNewProductId),
     2,
     Reply{0, 1, std::vector<std::uint8_t>{kNewProductId & 0xFF}},
     Class::Old,
     {kQ, kR, kR}},
    {"ShortReadNothingKeepsReportedId",
     WithEeprom(FX2_DEFAULT_PRODUCT_ID, kOldProductId),
     2,
     Reply{0, 0, std::vector<std::uint8_t>{}},
     Class::Corrupt,
     {kQ, kR, kR}},
};

class ScanBoardsCase : public testing::TestWithParam<Case> {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }
};

Class ClassOf(const BoardMasks& masks, std::uint32_t bit)
{
    const int memberships =
        ((masks.OldMask & bit) != 0) + ((masks.NewMask & bit) != 0) + ((masks.CorruptMask & bit) != 0);
    EXPECT_LE(memberships, 1);
    if (masks.OldMask & bit)
        return Class::Old;
    if (masks.NewMask & bit)
        return Class::New;
    return (masks.CorruptMask & bit) ? Class::Corrupt : Class::None;
}

TEST_P(ScanBoardsCase, ClassifiesWithTheExpectedCalls)
{
    const Case& c = GetParam();
    const std::uint32_t device = 6;
    auto& devices = ScriptedDevices::Instance();
    devices.Plug(device, c.Board);
    int seen = -1;
    devices.Script = [&](const Call& call, std::size_t) -> std::optional<Reply> {
        if (call.Op == Op::GetDevices || ++seen != c.ReplacedCall)
            return std::nullopt;
        return c.Replacement;
    };

    const BoardMasks masks = ScanBoards();

    EXPECT_EQ(ClassOf(masks, 1u << device), c.Expected);
    EXPECT_EQ((masks.OldMask | masks.NewMask | masks.CorruptMask) & ~(1u << device), 0u);
    const auto calls = devices.CallsTo(device);
    std::vector<Op> ops;
    for (const Call& call : calls)
        ops.push_back(call.Op);
    EXPECT_EQ(ops, c.Calls);
    ASSERT_FALSE(calls.empty());
    EXPECT_FALSE(calls.front().CountGiven);
    if (ops.size() >= 2 && ops.back() == kQ) {
        EXPECT_TRUE(calls.back().CountGiven) << "the query after a failed read passes a count";
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ScanBoardsCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.Name; });

class ScanBoardsTest : public testing::Test {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }
};

TEST_F(ScanBoardsTest, ReadsTheControllerByteThenTheEepromProductId)
{
    auto& devices = ScriptedDevices::Instance();
    devices.Plug(0, WithEeprom(kOldProductId, kOldProductId));
    ScanBoards();
    const auto calls = devices.CallsTo(0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].Request, FX2_REQ_RAM);
    EXPECT_EQ(calls[1].Value, fx2::reg::USBCS);
    EXPECT_EQ(calls[1].Index, 0u);
    EXPECT_EQ(calls[1].Length, 1);
    EXPECT_EQ(calls[2].Request, HELPER_REQ_EEPROM);
    EXPECT_EQ(calls[2].Value, BOOT_HEADER_ADDR + BOOT_PID_OFFSET);
    EXPECT_EQ(calls[2].Index, 0u);
    EXPECT_EQ(calls[2].Length, 2);
}

TEST_F(ScanBoardsTest, WithNoDeviceOnlyAsksForTheDeviceMask)
{
    const BoardMasks masks = ScanBoards();
    EXPECT_EQ(masks.OldMask | masks.NewMask | masks.CorruptMask, 0u);
    ASSERT_EQ(ScriptedDevices::Instance().Calls().size(), 1u);
    EXPECT_EQ(ScriptedDevices::Instance().Calls()[0].Op, Op::GetDevices);
}

TEST_F(ScanBoardsTest, ClassifiesSeveralBoardsIndependently)
{
    auto& devices = ScriptedDevices::Instance();
    devices.Plug(0, Reporting(kOldProductId, 0x00));
    devices.Plug(1, WithEeprom(kOldProductId, kNewProductId));
    devices.Plug(2, WithEeprom(kOldProductId, kOldProductId)).EepromStatus = 9;
    devices.Plug(3, Reporting(0x1234));
    devices.Plug(31, WithEeprom(FX2_DEFAULT_PRODUCT_ID, 0xFFFF));
    devices.Plug(17, Reporting(FX2_DEFAULT_PRODUCT_ID)).QueryStatus = 4;

    const BoardMasks masks = ScanBoards();

    EXPECT_EQ(masks.OldMask, 0x00000001u);
    EXPECT_EQ(masks.NewMask, 0x00000002u);
    EXPECT_EQ(masks.CorruptMask, 0x80000004u);
}

} // namespace
