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
    std::string name;
    Board board;
    // A reply that replaces the board's answer to the call at this position among the device's
    // calls (0 = the first QueryDeviceInfo); -1 for none.
    int replacedCall;
    Reply replacement;
    Class expected;
    std::vector<Op> calls;
};

Board withEeprom(std::uint32_t reportedId, std::uint16_t eepromId)
{
    Board board;
    board.productId = reportedId;
    board.controllerByte = HELPER_USBCS_EEPROM_BIT;
    scripted::setEepromProductId(board, eepromId);
    return board;
}

Board reporting(std::uint32_t productId, std::uint8_t controllerByte = 0x00)
{
    Board board;
    board.productId = productId;
    board.controllerByte = controllerByte;
    return board;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Reply kNoReplacement{};
constexpr auto Q = Op::QueryDeviceInfo;
constexpr auto R = Op::VendorRead;

const Case kCases[] = {
    {"QueryFails", reporting(kOldProductId), 0, Reply{7}, Class::None, {Q}},
    {"ReportsNewIdAlready", reporting(kNewProductId), -1, kNoReplacement, Class::None, {Q}},
    {"ReportsForeignId", reporting(0x1234, HELPER_USBCS_EEPROM_BIT), -1, kNoReplacement, Class::None, {Q}},
    {"ControllerReadFails", reporting(kOldProductId), 1, Reply{9}, Class::Corrupt, {Q, R, Q}},
    {"OldIdBitClear",
     reporting(kOldProductId, ~HELPER_USBCS_EEPROM_BIT & 0xFF),
     -1,
     kNoReplacement,
     Class::Old,
     {Q, R}},
    {"DefaultIdBitClear", reporting(FX2_DEFAULT_PRODUCT_ID, 0x00), -1, kNoReplacement, Class::Old, {Q, R}},
    {"EepromReadFails", withEeprom(kOldProductId, kOldProductId), 2, Reply{9}, Class::Corrupt, {Q, R, R, Q}},
    {"EepromOld", withEeprom(kOldProductId, kOldProductId), -1, kNoReplacement, Class::Old, {Q, R, R}},
    {"EepromOldOnDefaultId",
     withEeprom(FX2_DEFAULT_PRODUCT_ID, kOldProductId),
     -1,
     kNoReplacement,
     Class::Old,
     {Q, R, R}},
    {"EepromNew", withEeprom(kOldProductId, kNewProductId), -1, kNoReplacement, Class::New, {Q, R, R}},
    {"EepromNewOnDefaultId",
     withEeprom(FX2_DEFAULT_PRODUCT_ID, kNewProductId),
     -1,
     kNoReplacement,
     Class::New,
     {Q, R, R}},
    {"EepromDefaultId",
     withEeprom(kOldProductId, FX2_DEFAULT_PRODUCT_ID),
     -1,
     kNoReplacement,
     Class::Corrupt,
     {Q, R, R}},
    {"EepromErased", withEeprom(kOldProductId, 0xFFFF), -1, kNoReplacement, Class::Corrupt, {Q, R, R}},
    {"EepromZero", withEeprom(kOldProductId, 0x0000), -1, kNoReplacement, Class::Corrupt, {Q, R, R}},
    // A short read keeps the reported ID's bytes where nothing was transferred.
    {"ShortReadOneByteKeepsHighByte",
     withEeprom(kOldProductId, kNewProductId),
     2,
     Reply{0, 1, std::vector<std::uint8_t>{kNewProductId & 0xFF}},
     Class::Old,
     {Q, R, R}},
    {"ShortReadNothingKeepsReportedId",
     withEeprom(FX2_DEFAULT_PRODUCT_ID, kOldProductId),
     2,
     Reply{0, 0, std::vector<std::uint8_t>{}},
     Class::Corrupt,
     {Q, R, R}},
};

class ScanBoardsCase : public testing::TestWithParam<Case> {
protected:
    void SetUp() override { ScriptedDevices::instance().clear(); }
};

Class classOf(const BoardMasks& masks, std::uint32_t bit)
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
    auto& devices = ScriptedDevices::instance();
    devices.plug(device, c.board);
    int seen = -1;
    devices.script = [&](const Call& call, std::size_t) -> std::optional<Reply> {
        if (call.op == Op::GetDevices || ++seen != c.replacedCall)
            return std::nullopt;
        return c.replacement;
    };

    const BoardMasks masks = ScanBoards();

    EXPECT_EQ(classOf(masks, 1u << device), c.expected);
    EXPECT_EQ((masks.OldMask | masks.NewMask | masks.CorruptMask) & ~(1u << device), 0u);
    const auto calls = devices.callsTo(device);
    std::vector<Op> ops;
    for (const Call& call : calls)
        ops.push_back(call.op);
    EXPECT_EQ(ops, c.calls);
    ASSERT_FALSE(calls.empty());
    EXPECT_FALSE(calls.front().countGiven);
    if (ops.size() >= 2 && ops.back() == Q) {
        EXPECT_TRUE(calls.back().countGiven) << "the query after a failed read passes a count";
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ScanBoardsCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

class ScanBoardsTest : public testing::Test {
protected:
    void SetUp() override { ScriptedDevices::instance().clear(); }
};

TEST_F(ScanBoardsTest, ReadsTheControllerByteThenTheEepromProductId)
{
    auto& devices = ScriptedDevices::instance();
    devices.plug(0, withEeprom(kOldProductId, kOldProductId));
    ScanBoards();
    const auto calls = devices.callsTo(0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].request, FX2_REQ_RAM);
    EXPECT_EQ(calls[1].value, fx2::reg::USBCS);
    EXPECT_EQ(calls[1].index, 0u);
    EXPECT_EQ(calls[1].length, 1);
    EXPECT_EQ(calls[2].request, HELPER_REQ_EEPROM);
    EXPECT_EQ(calls[2].value, BOOT_HEADER_ADDR + BOOT_PID_OFFSET);
    EXPECT_EQ(calls[2].index, 0u);
    EXPECT_EQ(calls[2].length, 2);
}

TEST_F(ScanBoardsTest, WithNoDeviceOnlyAsksForTheDeviceMask)
{
    const BoardMasks masks = ScanBoards();
    EXPECT_EQ(masks.OldMask | masks.NewMask | masks.CorruptMask, 0u);
    ASSERT_EQ(ScriptedDevices::instance().calls().size(), 1u);
    EXPECT_EQ(ScriptedDevices::instance().calls()[0].op, Op::GetDevices);
}

TEST_F(ScanBoardsTest, ClassifiesSeveralBoardsIndependently)
{
    auto& devices = ScriptedDevices::instance();
    devices.plug(0, reporting(kOldProductId, 0x00));
    devices.plug(1, withEeprom(kOldProductId, kNewProductId));
    devices.plug(2, withEeprom(kOldProductId, kOldProductId)).eepromStatus = 9;
    devices.plug(3, reporting(0x1234));
    devices.plug(31, withEeprom(FX2_DEFAULT_PRODUCT_ID, 0xFFFF));
    devices.plug(17, reporting(FX2_DEFAULT_PRODUCT_ID)).queryStatus = 4;

    const BoardMasks masks = ScanBoards();

    EXPECT_EQ(masks.OldMask, 0x00000001u);
    EXPECT_EQ(masks.NewMask, 0x00000002u);
    EXPECT_EQ(masks.CorruptMask, 0x80000004u);
}

} // namespace
