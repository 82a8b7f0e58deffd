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

// Runs ClassifyBoard and SurveyBoards on scripted boards and checks the class each board gets and
// the reason kept with it. A case plugs its board at index 9, and a script counts the device's
// calls and answers the chosen one with an error status. The rows show the order of the probe: the
// reported product id, then the controller byte, then the product id in the EEPROM, stopping as
// soon as one of them settles the class. The script refers to locals of the running test, so the
// next test has to clear the singleton before it uses it.
struct Case {
    std::string name;
    Board board;
    int failedCall; // position among the device's calls of a call answered with `status`; -1 for none
    std::uint32_t status;
    BoardFinding expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The default EEPROM id is what erased memory reads as, so a board built without one has no known
// id there.
Board board(std::uint32_t reportedId, std::uint8_t controllerByte, std::uint16_t eepromId = 0xFFFF)
{
    Board b;
    b.productId = reportedId;
    b.controllerByte = controllerByte;
    scripted::setEepromProductId(b, eepromId);
    return b;
}

constexpr auto Old = BoardClass::Old;
constexpr auto New = BoardClass::New;
constexpr auto Corrupt = BoardClass::Corrupt;
constexpr auto ProbeFailed = CorruptReason::ProbeFailed;
constexpr auto UnknownEepromId = CorruptReason::UnknownEepromId;

// Call 0 is the query, 1 the controller-byte read and 2 the EEPROM read. An expected finding lists
// class, reported id, reason, probe status and EEPROM id. The last stays 0 unless that read was
// reached and succeeded, as in OldByControllerByte, where the controller byte already decides. A
// failed query gives None and keeps no status, while a failed read after it gives Corrupt with the
// status.
const Case kCases[] = {
    {"QueryFails",
     board(kOldProductId, HELPER_USBCS_EEPROM_BIT),
     0,
     4,
     {BoardClass::None, 0, CorruptReason::None, 0, 0}},
    {"OtherProduct",
     board(0x1234, HELPER_USBCS_EEPROM_BIT),
     -1,
     0,
     {BoardClass::None, 0x1234, CorruptReason::None, 0, 0}},
    {"ReportsNewId",
     board(kNewProductId, HELPER_USBCS_EEPROM_BIT),
     -1,
     0,
     {BoardClass::Updated, kNewProductId, CorruptReason::None, 0, 0}},
    {"OldByControllerByte", board(kOldProductId, 0x00), -1, 0, {Old, kOldProductId, CorruptReason::None, 0, 0}},
    {"OldInEeprom",
     board(FX2_DEFAULT_PRODUCT_ID, HELPER_USBCS_EEPROM_BIT, kOldProductId),
     -1,
     0,
     {Old, FX2_DEFAULT_PRODUCT_ID, CorruptReason::None, 0, kOldProductId}},
    {"NewInEeprom",
     board(kOldProductId, HELPER_USBCS_EEPROM_BIT, kNewProductId),
     -1,
     0,
     {New, kOldProductId, CorruptReason::None, 0, kNewProductId}},
    {"ControllerByteReadFails",
     board(kOldProductId, HELPER_USBCS_EEPROM_BIT),
     1,
     7,
     {Corrupt, kOldProductId, ProbeFailed, 7, 0}},
    {"EepromReadFails",
     board(FX2_DEFAULT_PRODUCT_ID, HELPER_USBCS_EEPROM_BIT, kOldProductId),
     2,
     9,
     {Corrupt, FX2_DEFAULT_PRODUCT_ID, ProbeFailed, 9, 0}},
    {"NoPermissionToProbe",
     board(kOldProductId, HELPER_USBCS_EEPROM_BIT),
     1,
     3,
     {Corrupt, kOldProductId, ProbeFailed, 3, 0}},
    {"ErasedEeprom",
     board(kOldProductId, HELPER_USBCS_EEPROM_BIT, 0xFFFF),
     -1,
     0,
     {Corrupt, kOldProductId, UnknownEepromId, 0, 0xFFFF}},
    {"ControllerIdInEeprom",
     board(FX2_DEFAULT_PRODUCT_ID, HELPER_USBCS_EEPROM_BIT, FX2_DEFAULT_PRODUCT_ID),
     -1,
     0,
     {Corrupt, FX2_DEFAULT_PRODUCT_ID, UnknownEepromId, 0, FX2_DEFAULT_PRODUCT_ID}},
};

class ClassifyBoardCase : public testing::TestWithParam<Case> {
protected:
    void SetUp() override { ScriptedDevices::instance().clear(); }
};

TEST_P(ClassifyBoardCase, ReportsTheClassAndWhy)
{
    const Case& c = GetParam();
    auto& devices = ScriptedDevices::instance();
    devices.plug(9, c.board);
    // Raised before the comparison, so the first call has position 0 and a failedCall of -1
    // matches no call.
    int seen = -1;
    // Returning nullopt leaves the call to the plugged board, so only the chosen call is replaced.
    devices.script = [&](const Call&, std::size_t) -> std::optional<Reply> {
        if (++seen != c.failedCall)
            return std::nullopt;
        return Reply{c.status};
    };

    const BoardFinding finding = ClassifyBoard(9);

    // Compared field by field, so a failure shows which part of the finding is wrong.
    EXPECT_EQ(finding.Class, c.expected.Class);
    EXPECT_EQ(finding.ReportedProductId, c.expected.ReportedProductId);
    EXPECT_EQ(finding.Reason, c.expected.Reason);
    EXPECT_EQ(finding.ProbeStatus, c.expected.ProbeStatus);
    EXPECT_EQ(finding.EepromProductId, c.expected.EepromProductId);
}

INSTANTIATE_TEST_SUITE_P(Findings, ClassifyBoardCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// A controller-byte read that succeeds but delivers nothing is no answer: the zero the buffer
// started with would make any board old-style, due for an update.
TEST(ClassifyBoardShortRead, ControllerByteNotDeliveredIsAFailedProbe)
{
    auto& devices = ScriptedDevices::instance();
    devices.clear();
    devices.plug(9, board(FX2_DEFAULT_PRODUCT_ID, 0x00));
    devices.script = [](const Call& call, std::size_t) -> std::optional<Reply> {
        // Both the operation and the request are checked, so only the controller's RAM read comes
        // back with status 0 and no bytes; the product query still gets its real answer.
        if (call.op == Op::VendorRead && call.request == FX2_REQ_RAM)
            return Reply{0, 0, std::vector<std::uint8_t>{}};
        return std::nullopt;
    };

    const BoardFinding finding = ClassifyBoard(9);

    EXPECT_EQ(finding.Class, Corrupt);
    EXPECT_EQ(finding.Reason, ProbeFailed);
    // The read itself reported status 0, so 52 is not a device status: it marks the missing byte.
    EXPECT_EQ(finding.ProbeStatus, 52u);
    EXPECT_EQ(devices.callsTo(9).back().op, Op::QueryDeviceInfo) << "a failed probe asks the library once more";
}

TEST(SurveyBoardsTest, FindsEachPresentBoardAfterOneDeviceMask)
{
    auto& devices = ScriptedDevices::instance();
    devices.clear();
    // Indexes 0 and 31 are the two ends of the 32-bit device mask.
    devices.plug(0, board(kOldProductId, 0x00));
    // An EEPROM id of zero is as unknown as an erased one, so this board is expected to be
    // corrupt.
    devices.plug(4, board(kOldProductId, HELPER_USBCS_EEPROM_BIT, 0x0000));
    devices.plug(31, board(kOldProductId, HELPER_USBCS_EEPROM_BIT, kNewProductId));

    const BoardSurvey survey = SurveyBoards();

    // Bits 0, 4 and 31 are set: 0x1 + 0x10 + 0x80000000.
    EXPECT_EQ(survey.Present, 0x80000011u);
    EXPECT_EQ(survey.Findings[0].Class, Old);
    EXPECT_EQ(survey.Findings[4].Class, Corrupt);
    EXPECT_EQ(survey.Findings[4].Reason, UnknownEepromId);
    EXPECT_EQ(survey.Findings[31].Class, New);
    // Indexes without a board, the neighbours of the present ones among them, keep the class None.
    for (std::uint32_t n : {1u, 2u, 3u, 5u, 30u})
        EXPECT_EQ(survey.Findings[n].Class, BoardClass::None) << n;
    // Ends the test on an empty log, since front() below needs at least one call.
    ASSERT_FALSE(devices.calls().empty());
    EXPECT_EQ(devices.calls().front().op, Op::GetDevices);
    // A single mask query means that the whole survey rests on one view of which boards are
    // present.
    EXPECT_EQ(std::count_if(devices.calls().begin(), devices.calls().end(),
                            [](const Call& call) { return call.op == Op::GetDevices; }),
              1);
}

} // namespace
