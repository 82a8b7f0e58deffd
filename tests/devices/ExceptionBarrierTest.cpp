// SPDX-License-Identifier: MIT
// No exception leaves the device libraries' C functions: the four are declared noexcept, and
// the barrier their bodies run behind turns what is thrown into a status or a fallback.
#include "ExceptionBarrier.h"
#include "QORVEL.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

static_assert(noexcept(GetDevices()));
static_assert(noexcept(QueryDeviceInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr)));
static_assert(noexcept(GenericVendorRead(0, 0, 0, 0, nullptr, nullptr)));
static_assert(noexcept(GenericVendorWrite(0, 0, 0, 0, 0, nullptr)));

struct ThrowCase {
    const char* Name;
    std::function<std::uint32_t()> Body;
    std::uint32_t Status;
};

void PrintTo(const ThrowCase& c, std::ostream* os)
{
    *os << c.Name;
}

const ThrowCase kThrows[] = {
    {"Returns", [] { return std::uint32_t{kStatusPipe}; }, kStatusPipe},
    {"OutOfMemory", []() -> std::uint32_t { throw std::bad_alloc(); }, kStatusNoMemory},
    {"GrowingPastItsLimit",
     []() -> std::uint32_t {
         const std::size_t tooMany = std::vector<int>().max_size() + 1;
         return static_cast<std::uint32_t>(std::vector<int>(tooMany).size());
     },
     kStatusOther},
    {"StandardError", []() -> std::uint32_t { throw std::runtime_error("x"); }, kStatusOther},
    {"AnythingElse", []() -> std::uint32_t { throw 42; }, kStatusOther},
};

class StatusOfThrowing : public testing::TestWithParam<ThrowCase> {};

TEST_P(StatusOfThrowing, BecomesAStatus)
{
    EXPECT_EQ(StatusOf(GetParam().Body), GetParam().Status);
}

INSTANTIATE_TEST_SUITE_P(Bodies, StatusOfThrowing, testing::ValuesIn(kThrows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ResultOr, GivesTheFallbackOnlyWhenTheBodyThrows)
{
    EXPECT_EQ(ResultOr(std::uint32_t{0}, [] { return std::uint32_t{0x81}; }), 0x81u);
    EXPECT_EQ(ResultOr(std::uint32_t{0}, []() -> std::uint32_t { throw std::logic_error("x"); }), 0u);
    EXPECT_EQ(ResultOr(-99, []() -> int { throw std::bad_alloc(); }), -99);
}

} // namespace
