// SPDX-License-Identifier: MIT
#include "IDProgram.h"
#include "ScriptedDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using scripted::Call;
using scripted::Op;
using scripted::Reply;
using scripted::ScriptedDevices;
using Clock = std::chrono::steady_clock;

// Checks UpdateID and EraseID down to the single request: which calls they make, in what order,
// with which bytes and pauses. UpdateID loads the helper into RAM, writes the header to the
// EEPROM, reads it back and compares, and a failure ends it with the stage and code it reached.
// EraseID makes one write, which blanks the first header byte. The tests replace the answer to a
// selected call and then read the calls and their times from the shared ScriptedDevices, which has
// to be cleared before each run. The pauses are real time on the steady clock.
constexpr std::uint32_t kDevice = 4;

bool IsEepromCall(const Call& call)
{
    return call.Request == HELPER_REQ_EEPROM;
}

// Replaces the answer to the first call that `matches`.
template <typename Match>
std::function<std::optional<Reply>(const Call&, std::size_t)> ReplaceFirst(Match matches, Reply reply)
{
    return [matches, reply, done = false](const Call& call, std::size_t) mutable -> std::optional<Reply> {
        if (done || !matches(call))
            return std::nullopt;
        done = true;
        return reply;
    };
}

std::vector<std::uint8_t> HeaderBytes()
{
    return {IDHeader.begin(), IDHeader.end()};
}

// A result as the numbers the user reads, written out here since the numbers are the point.
struct StageAndCode {
    std::uint32_t Stage;
    std::uint32_t Code;
};

struct ReadBackCase {
    const char* Name;
    Reply Read;
    StageAndCode Expected;
};

void PrintTo(const ReadBackCase& c, std::ostream* os)
{
    *os << c.Name;
}

std::vector<std::uint8_t> HeaderWithByteChanged(std::size_t position)
{
    auto bytes = HeaderBytes();
    bytes[position] ^= 0x01;
    return bytes;
}

const ReadBackCase kReadBackCases[] = {
    {"ReadFails", Reply{7}, {1, 7}},
    {"ReadFailsWithAllBitsSet", Reply{0xFFFFFFFF}, {1, 0xFFFFFFFF}},
    {"EqualHeader", Reply{0, 8, HeaderBytes()}, {0, 0}},
    {"FirstByteDiffers", Reply{0, 8, HeaderWithByteChanged(0)}, {255, 1}},
    {"LastByteDiffers", Reply{0, 8, HeaderWithByteChanged(7)}, {255, 1}},
    {"ShortCountOfMatchingBytes", Reply{0, 5, HeaderBytes()}, {255, 1}},
    {"ZeroCount", Reply{0, 0, std::vector<std::uint8_t>{}}, {255, 1}},
    {"NegativeCount", Reply{0, -1, HeaderBytes()}, {255, 1}},
    {"CountAboveEightWithEqualBytes", Reply{0, 12, HeaderBytes()}, {0, 0}},
};

class UpdateIdTest : public testing::Test {
protected:
    void SetUp() override
    {
        ScriptedDevices::Instance().Clear();
        ScriptedDevices::Instance().Plug(kDevice);
    }
    static std::vector<Call> EepromCalls()
    {
        std::vector<Call> result;
        for (const Call& call : ScriptedDevices::Instance().CallsTo(kDevice))
            if (IsEepromCall(call))
                result.push_back(call);
        return result;
    }
};

// Uses WithParamInterface because UpdateIdTest already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class ReadBackTest : public UpdateIdTest, public testing::WithParamInterface<ReadBackCase> {};

TEST_P(ReadBackTest, ComparesWhatComesBack)
{
    const ReadBackCase& c = GetParam();
    ScriptedDevices::Instance().Script =
        ReplaceFirst([](const Call& call) { return call.Op == Op::VendorRead && IsEepromCall(call); }, c.Read);

    const UpdateResult result = UpdateID(kDevice);

    EXPECT_EQ(result.StageNumber(), c.Expected.Stage);
    EXPECT_EQ(result.Code, c.Expected.Code);
    const auto calls = EepromCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].Op, Op::VendorRead);
    EXPECT_EQ(calls[1].Value, BOOT_HEADER_ADDR);
    EXPECT_EQ(calls[1].Index, 0u);
    EXPECT_EQ(calls[1].Length, BOOT_HEADER_LENGTH);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadBackTest, testing::ValuesIn(kReadBackCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UpdateIdTest, SucceedsWithLoadHeaderWriteAndReadAndPausesBetween)
{
    const UpdateResult result = UpdateID(kDevice);

    EXPECT_EQ(result.Value(), 0u);
    EXPECT_TRUE(result.Succeeded());
    const auto calls = ScriptedDevices::Instance().CallsTo(kDevice);
    ASSERT_GE(calls.size(), 3u);
    const Call& lastLoadWrite = calls[calls.size() - 3];
    const Call& headerWrite = calls[calls.size() - 2];
    const Call& readBack = calls.back();
    EXPECT_EQ(lastLoadWrite.Request, FX2_REQ_RAM);
    EXPECT_EQ(lastLoadWrite.Value, fx2::reg::CPUCS);
    EXPECT_EQ(headerWrite.Op, Op::VendorWrite);
    EXPECT_EQ(headerWrite.Request, HELPER_REQ_EEPROM);
    EXPECT_EQ(headerWrite.Value, BOOT_HEADER_ADDR);
    EXPECT_EQ(headerWrite.Index, 0u);
    EXPECT_EQ(headerWrite.Data, HeaderBytes());
    EXPECT_GE(headerWrite.When - lastLoadWrite.When, 20ms);
    EXPECT_GE(readBack.When - headerWrite.When, 20ms);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), IsEepromCall), 2);
    EXPECT_EQ(scripted::EepromProductId(ScriptedDevices::Instance().BoardAt(kDevice)), board::kNewProductId);
}

TEST_F(UpdateIdTest, FailedLoadStopsBeforeTheEeprom)
{
    ScriptedDevices::Instance().Script = ReplaceFirst(
        [](const Call& call) { return call.Request == FX2_REQ_RAM && call.Value != fx2::reg::CPUCS; }, Reply{9});

    const UpdateResult result = UpdateID(kDevice);

    EXPECT_TRUE(result.FailedAt(UpdateStage::FirmwareLoad));
    EXPECT_EQ(result.StageNumber(), 2u);
    EXPECT_EQ(result.Code, 9u);
    EXPECT_EQ(result.Value(), (std::uint64_t{2} << 32) | 9u);
    EXPECT_TRUE(EepromCalls().empty());
}

TEST_F(UpdateIdTest, FailedHeaderWriteSkipsTheReadButStillPauses)
{
    ScriptedDevices::Instance().Script = ReplaceFirst([](const Call& call) { return IsEepromCall(call); }, Reply{4});

    const UpdateResult result = UpdateID(kDevice);
    const auto returned = Clock::now();

    EXPECT_TRUE(result.FailedAt(UpdateStage::HeaderWrite));
    EXPECT_EQ(result.StageNumber(), 0u);
    EXPECT_EQ(result.Code, 4u);
    const auto calls = EepromCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(returned - calls[0].When, 20ms);
}

// Success and a failed header write share stage number 0; only the failure failed at a stage.
TEST(UpdateResultTest, SuccessFailedAtNoStage)
{
    for (const UpdateStage stage :
         {UpdateStage::HeaderWrite, UpdateStage::ReadBack, UpdateStage::FirmwareLoad, UpdateStage::Mismatch})
        EXPECT_FALSE(kUpdateSucceeded.FailedAt(stage)) << static_cast<std::uint32_t>(stage);
    EXPECT_TRUE((UpdateResult{UpdateStage::HeaderWrite, 4}).FailedAt(UpdateStage::HeaderWrite));
    EXPECT_FALSE((UpdateResult{UpdateStage::HeaderWrite, 4}).Succeeded());
}

TEST(EraseIdTest, WipesTheFirstByteBetweenTwoPauses)
{
    for (const std::uint32_t status : {0u, 9u}) {
        auto& devices = ScriptedDevices::Instance();
        devices.Clear();
        devices.Plug(kDevice).Eeprom = HeaderBytes();
        devices.Script = [status](const Call&, std::size_t) -> std::optional<Reply> {
            if (status == 0)
                return std::nullopt;
            return Reply{status};
        };

        const auto started = Clock::now();
        EraseID(kDevice);
        const auto returned = Clock::now();

        const auto calls = devices.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Op, Op::VendorWrite);
        EXPECT_EQ(calls[0].Device, kDevice);
        EXPECT_EQ(calls[0].Request, HELPER_REQ_EEPROM);
        EXPECT_EQ(calls[0].Value, BOOT_HEADER_ADDR + BOOT_MARKER_OFFSET);
        EXPECT_EQ(calls[0].Index, 0u);
        EXPECT_EQ(calls[0].Data, std::vector<std::uint8_t>{BOOT_MARKER_BLANK});
        EXPECT_GE(calls[0].When - started, 20ms);
        EXPECT_GE(returned - calls[0].When, 20ms);
        if (status == 0) {
            EXPECT_EQ(devices.BoardAt(kDevice).Eeprom[BOOT_MARKER_OFFSET], BOOT_MARKER_BLANK);
            EXPECT_EQ(devices.BoardAt(kDevice).Eeprom[BOOT_VID_OFFSET], HeaderBytes()[BOOT_VID_OFFSET]);
        }
    }
}

} // namespace
