// SPDX-License-Identifier: MIT
// The median and the child-process watcher that the bench figures rest on.
#include "ChildProcess.h"
#include "Sampling.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

namespace {

struct MedianCase {
    const char* Name;
    std::vector<double> Samples;
    double Median;
};

void PrintTo(const MedianCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MedianOf : public testing::TestWithParam<MedianCase> {};

TEST_P(MedianOf, IsTheMiddleOfTheSortedSamples)
{
    EXPECT_DOUBLE_EQ(bench::Median(GetParam().Samples), GetParam().Median);
}

INSTANTIATE_TEST_SUITE_P(Samples, MedianOf,
                         testing::Values(MedianCase{"None", {}, 0}, MedianCase{"One", {7}, 7},
                                         MedianCase{"OddUnsorted", {9, 1, 5}, 5},
                                         MedianCase{"EvenTakesTheMeanOfTheMiddleTwo", {4, 1, 3, 2}, 2.5},
                                         MedianCase{"OutlierAndTies", {3, 100, 2, 2, 1}, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CpuSamples, CountsEveryRunButTheFirst)
{
    int calls = 0;
    const std::vector<double> samples = bench::CpuSamples(4, [&] { ++calls; });
    EXPECT_EQ(calls, 5);
    ASSERT_EQ(samples.size(), 4u);
    for (const double each : samples)
        EXPECT_GE(each, 0);
}

TEST(ChildProcess, CapturesTheOutputAndTheExitStatus)
{
    bench::ChildProcess child({"/bin/pwd"}, true);
    std::string output;
    EXPECT_EQ(child.ReadAllAndWait(output), 0);
    EXPECT_EQ(output, std::filesystem::current_path().string() + "\n");
    EXPECT_FALSE(child.Running());
}

TEST(ChildProcess, ReportsAFailingExit)
{
    bench::ChildProcess child({"/bin/false"}, true);
    std::string output;
    EXPECT_NE(child.ReadAllAndWait(output), 0);
    EXPECT_TRUE(output.empty());
}

TEST(ChildProcess, ThrowsForAProgramThatDoesNotExist)
{
    EXPECT_THROW(bench::ChildProcess({"/nonexistent/kv4810-program"}, false), std::runtime_error);
}

TEST(ChildProcess, WatchesARunningChildUntilItEndsIt)
{
    std::optional<bench::ChildProcess> child;
    child.emplace(std::vector<std::string>{"/bin/sleep", "60"}, false);
    EXPECT_TRUE(child->Running());
    EXPECT_GT(child->PeakResidentKiB(), 0);
    EXPECT_GE(child->CpuMs(), 0);
    // Ends it rather than waiting the minute out.
    child.reset();
}

} // namespace
