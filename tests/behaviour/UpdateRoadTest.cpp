// SPDX-License-Identifier: MIT
#include "FakeAdvice.h"
#include "ScriptedBoardPresets.h"
#include "ScriptedUpdate.h"
#include "UpdateRoad.h"
#include "WindowTextsCore.h"

#include <gtest/gtest.h>

namespace window {
namespace {

using namespace scripted;

constexpr std::uint32_t kDevice = 7;

std::string describe(const UpdateResult& result)
{
    return std::to_string(result.Stage) + "/" + std::to_string(result.Code);
}

class LoggedProgress : public UpdateProgress {
public:
    void Retrying(const UpdateResult& first) override { log.push_back("retrying after " + describe(first)); }
    void FailedTwice(const UpdateResult& second) override { log.push_back("failed twice with " + describe(second)); }
    std::vector<std::string> log;
};

struct RoadCase {
    const char* name;
    std::vector<std::optional<Fault>> attempts;
    bool unreachable;
    std::vector<std::string> progress;
    std::size_t wipes;
    const char* result;
};

void PrintTo(const RoadCase& c, std::ostream* os)
{
    *os << c.name;
}

const RoadCase kRoadCases[] = {
    {"FirstSucceeds", {std::nullopt}, false, {}, 0, "0/0"},
    {"SecondSucceeds", {Fault{isHeaderWrite, Reply{5}}, std::nullopt}, false, {"retrying after 0/5"}, 0, "0/0"},
    {"BothFail",
     {Fault{isHold, Reply{9}}, Fault{isReadBack, Reply{7}}},
     false,
     {"retrying after 2/9", "failed twice with 1/7"},
     1,
     "1/7"},
    {"BothFailUnreachable",
     {Fault{isHold, Reply{6}}, Fault{isHold, Reply{6}}},
     true,
     {"retrying after 2/6", "failed twice with 2/6"},
     0,
     "2/6"},
    {"SucceedsAlthoughUnreachableBefore", {std::nullopt}, true, {}, 0, "0/0"},
};

class UpdateRoadTest : public testing::TestWithParam<RoadCase> {
protected:
    void SetUp() override { ScriptedDevices::instance().clear(); }
};

TEST_P(UpdateRoadTest, RetriesOnceAndWipesOnlyAReachableBoard)
{
    const RoadCase& c = GetParam();
    FakeAdvice advice;
    if (c.unreachable)
        advice.unreachable = {kDevice};
    ScriptedDevices::instance().plug(kDevice, presets::oldStyle());
    ScriptedDevices::instance().script = failAttempts(c.attempts);
    LoggedProgress progress;

    const UpdateResult result = RunUpdateRoad(kDevice, progress);

    EXPECT_EQ(describe(result), c.result);
    EXPECT_EQ(progress.log, c.progress);
    EXPECT_EQ(countCalls(isHold), c.attempts.size());
    EXPECT_EQ(countCalls(isWipe), c.wipes);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRoadTest, testing::ValuesIn(kRoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The wipe after a second failure, by where each attempt failed: only a header write can leave
// a mixed header, so two attempts that failed loading the helper leave the EEPROM alone.
struct WipeCase {
    const char* name;
    Fault first, second;
    bool wiped;
};

void PrintTo(const WipeCase& c, std::ostream* os)
{
    *os << c.name;
}

const Fault kLoadFails{isHold, Reply{9}};
const Fault kHelperStartFails{isRelease, Reply{1}};
const Fault kWriteFails{isHeaderWrite, Reply{5}};
const Fault kReadBackFails{isReadBack, Reply{7}};
const Fault kMismatch{isReadBack, Reply{0, 8, std::vector<std::uint8_t>(8, 0xFF)}};

const WipeCase kWipeCases[] = {
    {"LoadThenLoad", kLoadFails, kLoadFails, false},
    {"HelperStartThenLoad", kHelperStartFails, kLoadFails, false},
    {"LoadThenWrite", kLoadFails, kWriteFails, true},
    {"WriteThenLoad", kWriteFails, kLoadFails, true},
    {"LoadThenReadBack", kLoadFails, kReadBackFails, true},
    {"ReadBackThenLoad", kReadBackFails, kLoadFails, true},
    {"WriteThenWrite", kWriteFails, kWriteFails, true},
    {"ReadBackThenReadBack", kReadBackFails, kReadBackFails, true},
    {"MismatchThenLoad", kMismatch, kLoadFails, true},
    {"LoadThenMismatch", kLoadFails, kMismatch, true},
};

class UpdateRoadWipeTest : public testing::TestWithParam<WipeCase> {
protected:
    void SetUp() override { ScriptedDevices::instance().clear(); }
};

TEST_P(UpdateRoadWipeTest, WipesOnlyWhenAnAttemptReachedTheHeaderWrite)
{
    const WipeCase& c = GetParam();
    ScriptedDevices::instance().plug(kDevice, presets::oldStyle());
    ScriptedDevices::instance().script = failAttempts({c.first, c.second});
    LoggedProgress progress;

    const UpdateResult result = RunUpdateRoad(kDevice, progress);

    EXPECT_FALSE(result.succeeded());
    EXPECT_TRUE(wipedAsTheRoadShould(kDevice, c.wiped));
}

INSTANTIATE_TEST_SUITE_P(Stages, UpdateRoadWipeTest, testing::ValuesIn(kWipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateRoadProgressTest, FailureIsToldBeforeTheWipe)
{
    ScriptedDevices::instance().clear();
    ScriptedDevices::instance().plug(kDevice, presets::oldStyle());
    ScriptedDevices::instance().script = failAttempts({Fault{isHeaderWrite, Reply{5}}, Fault{isHeaderWrite, Reply{5}}});
    struct CountingWipes : UpdateProgress {
        void Retrying(const UpdateResult&) override {}
        void FailedTwice(const UpdateResult&) override { wipesBefore = countCalls(isWipe); }
        std::size_t wipesBefore = 99;
    } progress;

    RunUpdateRoad(kDevice, progress);

    EXPECT_EQ(progress.wipesBefore, 0u);
    EXPECT_EQ(countCalls(isWipe), 1u);
}

struct FailureTextCase {
    UpdateResult result;
    const char* text;
};

// The text names the case: printed as bytes, the pointer would change the test's name from
// one build to the next.
void PrintTo(const FailureTextCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class UpdateFailureTextTest : public testing::TestWithParam<FailureTextCase> {};

TEST_P(UpdateFailureTextTest, NamesTheFailedStepThenGuides)
{
    EXPECT_EQ(UpdateFailureText(GetParam().result), std::string(GetParam().text) + kRetryGuidance);
}

INSTANTIATE_TEST_SUITE_P(Stages, UpdateFailureTextTest,
                         testing::Values(FailureTextCase{{kStageMismatch, kMismatchCode}, "ID mismatch on readback"},
                                         FailureTextCase{{kStageFirmwareLoad, 0xFFFFFFFF}, "Error 4294967295 on Vend_Ax"},
                                         FailureTextCase{{kStageHeaderWrite, 3}, "Error 3 on write"},
                                         FailureTextCase{{kStageReadBack, 7}, "Error 7 on readback"},
                                         FailureTextCase{{kStageMismatch, 2}, "Error 2 on readback"}));

} // namespace
} // namespace window
