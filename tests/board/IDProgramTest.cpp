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

// Looks at the request number alone, which the header write and the read-back share; to pick out
// one of them a test must check the operation too.
bool isEepromCall(const Call& call)
{
    return call.request == HELPER_REQ_EEPROM;
}

// Replaces the answer to the first call that `matches`.
template <typename Match>
std::function<std::optional<Reply>(const Call&, std::size_t)> replaceFirst(Match matches, Reply reply)
{
    // Captures by value, so the script stays usable after this function has returned. The flag
    // lives in the lambda and changes between calls, which is why it is mutable.
    return [matches, reply, done = false](const Call& call, std::size_t) mutable -> std::optional<Reply> {
        if (done || !matches(call))
            return std::nullopt;
        done = true;
        return reply;
    };
}

std::vector<std::uint8_t> headerBytes()
{
    return {IDHeader.begin(), IDHeader.end()};
}

// A result as the numbers the user reads, written out here since the numbers are the point.
struct StageAndCode {
    std::uint32_t stage;
    std::uint32_t code;
};

struct ReadBackCase {
    const char* name;
    // Status, delivered count and bytes handed to the read-back in place of the board's own
    // answer.
    Reply read;
    StageAndCode expected;
};

void PrintTo(const ReadBackCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::uint8_t> headerWithByteChanged(std::size_t position)
{
    auto bytes = headerBytes();
    // Flipping one bit makes the byte differ whatever its value was.
    bytes[position] ^= 0x01;
    return bytes;
}

// A failed read keeps its status as the code at stage 1, even with all bits set; a read that
// succeeds with the wrong content gives stage 255 and code 1. Counts of 5 and -1 are mismatches
// although the bytes supplied are right, while 12 passes because the eight needed are there. The
// count has to be compared as signed, or -1 would pass as a very large one.
const ReadBackCase kReadBackCases[] = {
    {"ReadFails", Reply{7}, {1, 7}},
    {"ReadFailsWithAllBitsSet", Reply{0xFFFFFFFF}, {1, 0xFFFFFFFF}},
    {"EqualHeader", Reply{0, 8, headerBytes()}, {0, 0}},
    {"FirstByteDiffers", Reply{0, 8, headerWithByteChanged(0)}, {255, 1}},
    {"LastByteDiffers", Reply{0, 8, headerWithByteChanged(7)}, {255, 1}},
    {"ShortCountOfMatchingBytes", Reply{0, 5, headerBytes()}, {255, 1}},
    {"ZeroCount", Reply{0, 0, std::vector<std::uint8_t>{}}, {255, 1}},
    {"NegativeCount", Reply{0, -1, headerBytes()}, {255, 1}},
    {"CountAboveEightWithEqualBytes", Reply{0, 12, headerBytes()}, {0, 0}},
};

class UpdateIdTest : public testing::Test {
protected:
    void SetUp() override
    {
        ScriptedDevices::instance().clear();
        ScriptedDevices::instance().plug(kDevice);
    }
    // Keeps the order of the calls, so entry 0 is the header write and entry 1 the read-back.
    static std::vector<Call> eepromCalls()
    {
        std::vector<Call> result;
        for (const Call& call : ScriptedDevices::instance().callsTo(kDevice))
            if (isEepromCall(call))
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
    // The header write uses the same request and comes first, so without the check for a read it
    // would take the reply meant for the read-back.
    ScriptedDevices::instance().script =
        replaceFirst([](const Call& call) { return call.op == Op::VendorRead && isEepromCall(call); }, c.read);

    const UpdateResult result = UpdateID(kDevice);

    EXPECT_EQ(result.stageNumber(), c.expected.stage);
    EXPECT_EQ(result.Code, c.expected.code);
    const auto calls = eepromCalls();
    // Stops the test on a wrong count, since calls[1] would otherwise be out of range.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, Op::VendorRead);
    EXPECT_EQ(calls[1].value, BOOT_HEADER_ADDR);
    EXPECT_EQ(calls[1].index, 0u);
    EXPECT_EQ(calls[1].length, BOOT_HEADER_LENGTH);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadBackTest, testing::ValuesIn(kReadBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateIdTest, SucceedsWithLoadHeaderWriteAndReadAndPausesBetween)
{
    const UpdateResult result = UpdateID(kDevice);

    EXPECT_EQ(result.value(), 0u);
    EXPECT_TRUE(result.succeeded());
    const auto calls = ScriptedDevices::instance().callsTo(kDevice);
    ASSERT_GE(calls.size(), 3u);
    // Counted from the end, so the test does not depend on how many writes the helper load takes.
    const Call& lastLoadWrite = calls[calls.size() - 3];
    const Call& headerWrite = calls[calls.size() - 2];
    const Call& readBack = calls.back();
    EXPECT_EQ(lastLoadWrite.request, FX2_REQ_RAM);
    // The load ends with a write to the CPU control register, which lets the controller run the
    // helper; the first pause starts from there.
    EXPECT_EQ(lastLoadWrite.value, fx2::reg::CPUCS);
    EXPECT_EQ(headerWrite.op, Op::VendorWrite);
    EXPECT_EQ(headerWrite.request, HELPER_REQ_EEPROM);
    EXPECT_EQ(headerWrite.value, BOOT_HEADER_ADDR);
    EXPECT_EQ(headerWrite.index, 0u);
    EXPECT_EQ(headerWrite.data, headerBytes());
    // Only lower bounds are checked: a busy machine can lengthen a pause but not shorten it.
    EXPECT_GE(headerWrite.when - lastLoadWrite.when, 20ms);
    EXPECT_GE(readBack.when - headerWrite.when, 20ms);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), isEepromCall), 2);
    EXPECT_EQ(scripted::eepromProductId(ScriptedDevices::instance().board(kDevice)), board::kNewProductId);
}

TEST_F(UpdateIdTest, FailedLoadStopsBeforeTheEeprom)
{
    // Leaves writes to the CPU control register alone, so the fault lands on a write of helper
    // code.
    ScriptedDevices::instance().script = replaceFirst(
        [](const Call& call) { return call.request == FX2_REQ_RAM && call.value != fx2::reg::CPUCS; }, Reply{9});

    const UpdateResult result = UpdateID(kDevice);

    EXPECT_TRUE(result.failedAt(UpdateStage::FirmwareLoad));
    EXPECT_EQ(result.stageNumber(), 2u);
    EXPECT_EQ(result.Code, 9u);
    // The stage fills the upper 32 bits and the code the lower, here 0x200000009. The 64-bit type
    // is needed, as shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(result.value(), (std::uint64_t{2} << 32) | 9u);
    EXPECT_TRUE(eepromCalls().empty());
}

TEST_F(UpdateIdTest, FailedHeaderWriteSkipsTheReadButStillPauses)
{
    ScriptedDevices::instance().script = replaceFirst([](const Call& call) { return isEepromCall(call); }, Reply{4});

    const UpdateResult result = UpdateID(kDevice);
    // No call follows the failed write, so the pause after it can be measured only against the
    // time of return.
    const auto returned = Clock::now();

    EXPECT_TRUE(result.failedAt(UpdateStage::HeaderWrite));
    EXPECT_EQ(result.stageNumber(), 0u);
    EXPECT_EQ(result.Code, 4u);
    const auto calls = eepromCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(returned - calls[0].when, 20ms);
}

// Success and a failed header write share stage number 0; only the failure failed at a stage.
TEST(UpdateResultTest, SuccessFailedAtNoStage)
{
    for (const UpdateStage stage :
         {UpdateStage::HeaderWrite, UpdateStage::ReadBack, UpdateStage::FirmwareLoad, UpdateStage::Mismatch})
        EXPECT_FALSE(kUpdateSucceeded.failedAt(stage)) << static_cast<std::uint32_t>(stage);
    EXPECT_TRUE((UpdateResult{UpdateStage::HeaderWrite, 4}).failedAt(UpdateStage::HeaderWrite));
    EXPECT_FALSE((UpdateResult{UpdateStage::HeaderWrite, 4}).succeeded());
}

TEST(EraseIdTest, WipesTheFirstByteBetweenTwoPauses)
{
    // The write is accepted in the first round and answered with 9 in the second; the call and
    // both pauses must be the same in each.
    for (const std::uint32_t status : {0u, 9u}) {
        auto& devices = ScriptedDevices::instance();
        devices.clear();
        // Starts from a complete header, so the check can tell the blanked byte from the ones that
        // must stay.
        devices.plug(kDevice).eeprom = headerBytes();
        devices.script = [status](const Call&, std::size_t) -> std::optional<Reply> {
            if (status == 0)
                return std::nullopt;
            return Reply{status};
        };

        const auto started = Clock::now();
        EraseID(kDevice);
        const auto returned = Clock::now();

        const auto calls = devices.calls();
        // EraseID does not load the helper itself, so the helper has to be running already when it
        // is called on a real board.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, Op::VendorWrite);
        EXPECT_EQ(calls[0].device, kDevice);
        EXPECT_EQ(calls[0].request, HELPER_REQ_EEPROM);
        EXPECT_EQ(calls[0].value, BOOT_HEADER_ADDR + BOOT_MARKER_OFFSET);
        EXPECT_EQ(calls[0].index, 0u);
        EXPECT_EQ(calls[0].data, std::vector<std::uint8_t>{BOOT_MARKER_BLANK});
        EXPECT_GE(calls[0].when - started, 20ms);
        EXPECT_GE(returned - calls[0].when, 20ms);
        if (status == 0) {
            EXPECT_EQ(devices.board(kDevice).eeprom[BOOT_MARKER_OFFSET], BOOT_MARKER_BLANK);
            // The vendor id survives the wipe, so a wiped header can still be recognised by its
            // ids.
            EXPECT_EQ(devices.board(kDevice).eeprom[BOOT_VID_OFFSET], headerBytes()[BOOT_VID_OFFSET]);
        }
    }
}

} // namespace
