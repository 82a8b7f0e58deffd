// SPDX-License-Identifier: MIT
// The check behind the fault matrix must itself catch a header with mixed IDs, including one
// that only a power cut inside a write cycle would leave.
#include "HeaderSafety.h"

#include "BoardIds.h"
#include "BoardPresets.h"
#include "BootRom.h"
#include "IDProgram.h"

#include <gtest/gtest.h>

namespace {

const BootHeader kOld = HeaderOf(sim::bootHeader(rack::kOldVendorId, board::kOldProductId));
const BootHeader kNew = IDHeader;
const BootHeader kMixed = HeaderOf(sim::bootHeader(board::kNewVendorId, board::kOldProductId));
const BootHeader kWipedNew = WithClearedMarker(IDHeader);
const BootHeader kErased{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct HeaderCase {
    const char* name;
    BootHeader header;
    bool safe;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeaderSafetyOf : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderSafetyOf, OnlyTheOldOrNewIdsMayFollowTheMarker)
{
    EXPECT_EQ(IsSafeHeader(GetParam().header, kOld), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderSafetyOf,
                         testing::Values(HeaderCase{"Old", kOld, true}, HeaderCase{"New", kNew, true},
                                         HeaderCase{"WipedNew", kWipedNew, true}, HeaderCase{"Erased", kErased, true},
                                         HeaderCase{"Mixed", kMixed, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CycleCase {
    const char* name;
    BootHeader before;
    BootHeader after;
    bool leavesUnsafe;
};

void PrintTo(const CycleCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(WriteCycle, ACutMayLeaveAnyMixOfTheBytesItChanges)
{
    const CycleCase& c = GetParam();
    EXPECT_EQ(UnsafeStateWithin(c.before, c.after, kOld).has_value(), c.leavesUnsafe);
}

INSTANTIATE_TEST_SUITE_P(Cycles, WriteCycle,
                         testing::Values(CycleCase{"WholeHeaderAtOnce", kOld, kNew, true},
                                         CycleCase{"ClearMarker", kOld, WithClearedMarker(kOld), false},
                                         CycleCase{"IdsBehindAClearedMarker", WithClearedMarker(kOld), kWipedNew,
                                                   false},
                                         CycleCase{"MarkerLast", kWipedNew, kNew, false},
                                         CycleCase{"IdsBehindTheMarker", kOld, kMixed, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
