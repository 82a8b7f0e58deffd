// SPDX-License-Identifier: MIT
#include "ClassifyBoard.h"
#include "ScriptedDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using board::kNewProductId;
using board::kOldProductId;
using scripted::Board;
using scripted::Call;
using scripted::Op;
using scripted::Reply;
using scripted::ScriptedDevices;

struct Case {
    std::string Name;
    scripted::Board Board;
    int FailedCall; // position among the device's calls of a call answered with `status`; -1 for none
    std::uint32_t Status;
    BoardFinding Expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.Name;
}

Board MakeBoard(std::uint32_t reportedId, std::uint8_t controllerByte, std::uint16_t eepromId = 0xFFFF)
{
    Board b;
    b.ProductId = reportedId;
    b.ControllerByte = controllerByte;
    scripted::SetEepromProductId(b, eepromId);
    return b;
}

constexpr auto kOld = BoardClass::Old;
constexpr auto kNew = BoardClass::New;
constexpr auto kCorrupt = BoardClass::Corrupt;
constexpr auto kProbeFailed = CorruptReason::ProbeFailed;
constexpr auto kUnknownEepromId = CorruptReason::UnknownEepromId;

const Case kCases[] = {
    {"QueryFails",
     MakeBoard(kOldProductId, HELPER_USBCS_EEPROM_BIT),
     0,
     4,
     {BoardClass::None, 0, CorruptReason::None, 0, 0}},
    {"OtherProduct",
     MakeBoard(0x1234, HELPER_USBCS_EEPROM_BIT),
     -1,
     0,
     {BoardClass::None, 0x1234, CorruptReason::None, 0, 0}},
    {"ReportsNewId",
     MakeBoard(kNewProductId, HELPER_USBCS_EEPROM_BIT),
     -1,
     0,
     {BoardClass::Updated, kNewProductId, CorruptReason::None, 0, 0}},
    {"OldByControllerByte", MakeBoard(kOldProductId, 0x00), -1, 0, {kOld, kOldProductId, CorruptReason::None, 0, 0}},
    {"OldInEeprom",
     MakeBoard(FX2_DEFAULT_PRODUCT_ID, HELPER_USBCS_EEPROM_BIT, kOldProductId),
     -1,
     0,
     {kOld, FX2_DEFAULT_PRODUCT_ID, CorruptReason::None, 0, kOldProductId}},
    {"NewInEeprom",
     MakeBoard(kOldProductId, HELPER_USBCS_EEPROM_BIT, kNewProductId),
     -1,
     0,
     {kNew, kOldProductId, CorruptReason::None, 0, kNewProductId}},
    {"ControllerByteReadFails",
     MakeBoard(kOldProductId, HELPER_USBCS_EEPROM_BIT),
     1,
     7,
     {kCorrupt, kOldProductId, kProbeFailed, 7, 0}},
    {"EepromReadFails",
     MakeBoard(FX2_DEFAULT_PRODUCT_ID, HELPER_USBCS_EEPROM_BIT, kOldProductId),
     2,
     9,
     {kCorrupt, FX2_DEFAULT_PRODUCT_ID, kProbeFailed, 9, 0}},
    {"NoPermissionToProbe",
     MakeBoard(kOldProductId, HELPER_USBCS_EEPROM_BIT),
     1,
     3,
     {kCorrupt, kOldProductId, kProbeFailed, 3, 0}},
    {"ErasedEeprom",
     MakeBoard(kOldProductId, HELPER_USBCS_EEPROM_BIT, 0xFFFF),
     -1,
     0,
     {kCorrupt, kOldProductId, kUnknownEepromId, 0, 0xFFFF}},
    {"ControllerIdInEeprom",
     MakeBoard(FX2_DEFAULT_PRODUCT_ID, HELPER_USBCS_EEPROM_BIT, FX2_DEFAULT_PRODUCT_ID),
     -1,
     0,
     {kCorrupt, FX2_DEFAULT_PRODUCT_ID, kUnknownEepromId, 0, FX2_DEFAULT_PRODUCT_ID}},
};

class ClassifyBoardCase : public testing::TestWithParam<Case> {
protected:
    void SetUp() override { ScriptedDevices::Instance().Clear(); }
};

TEST_P(ClassifyBoardCase, ReportsTheClassAndWhy)
{
    const Case& c = GetParam();
    auto& devices = ScriptedDevices::Instance();
    devices.Plug(9, c.Board);
    int seen = -1;
    devices.Script = [&](const Call&, std::size_t) -> std::optional<Reply> {
        if (++seen != c.FailedCall)
            return std::nullopt;
        return Reply{c.Status};
    };

    const BoardFinding finding = ClassifyBoard(9);

    EXPECT_EQ(finding.Class, c.Expected.Class);
    EXPECT_EQ(finding.ReportedProductId, c.Expected.ReportedProductId);
    EXPECT_EQ(finding.Reason, c.Expected.Reason);
    EXPECT_EQ(finding.ProbeStatus, c.Expected.ProbeStatus);
    EXPECT_EQ(finding.EepromProductId, c.Expected.EepromProductId);
}

INSTANTIATE_TEST_SUITE_P(Findings, ClassifyBoardCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.Name; });

// A controller-byte read that succeeds but delivers nothing is no answer: the zero the buffer
// started with would make any board old-style, due for an update.
TEST(ClassifyBoardShortRead, ControllerByteNotDeliveredIsAFailedProbe)
{
    auto& devices = ScriptedDevices::Instance();
    devices.Clear();
    devices.Plug(9, MakeBoard(FX2_DEFAULT_PRODUCT_ID, 0x00));
    devices.Script = [](const Call& call, std::size_t) -> std::optional<Reply> {
        if (call.Op == Op::VendorRead && call.Request == FX2_REQ_RAM)
            return Reply{0, 0, std::vector<std::uint8_t>{}};
        return std::nullopt;
    };

    const BoardFinding finding = ClassifyBoard(9);

    EXPECT_EQ(finding.Class, kCorrupt);
    EXPECT_EQ(finding.Reason, kProbeFailed);
    EXPECT_EQ(finding.ProbeStatus, 52u);
    EXPECT_EQ(devices.CallsTo(9).back().Op, Op::QueryDeviceInfo) << "a failed probe asks the library once more";
}

TEST(SurveyBoardsTest, FindsEachPresentBoardAfterOneDeviceMask)
{
    auto& devices = ScriptedDevices::Instance();
    devices.Clear();
    devices.Plug(0, MakeBoard(kOldProductId, 0x00));
    devices.Plug(4, MakeBoard(kOldProductId, HELPER_USBCS_EEPROM_BIT, 0x0000));
    devices.Plug(31, MakeBoard(kOldProductId, HELPER_USBCS_EEPROM_BIT, kNewProductId));

    const BoardSurvey survey = SurveyBoards();

    EXPECT_EQ(survey.Present, 0x80000011u);
    EXPECT_EQ(survey.Findings[0].Class, kOld);
    EXPECT_EQ(survey.Findings[4].Class, kCorrupt);
    EXPECT_EQ(survey.Findings[4].Reason, kUnknownEepromId);
    EXPECT_EQ(survey.Findings[31].Class, kNew);
    for (std::uint32_t n : {1u, 2u, 3u, 5u, 30u})
        EXPECT_EQ(survey.Findings[n].Class, BoardClass::None) << n;
    ASSERT_FALSE(devices.Calls().empty());
    EXPECT_EQ(devices.Calls().front().Op, Op::GetDevices);
    EXPECT_EQ(std::count_if(devices.Calls().begin(), devices.Calls().end(),
                            [](const Call& call) { return call.Op == Op::GetDevices; }),
              1);
}

} // namespace
