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

const BootHeader kOld = HeaderOf(sim::BootHeader(rack::kOldVendorId, board::kOldProductId));
const BootHeader kNew = IDHeader;
const BootHeader kMixed = HeaderOf(sim::BootHeader(board::kNewVendorId, board::kOldProductId));
const BootHeader kWipedNew = WithClearedMarker(IDHeader);
const BootHeader kErased{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct HeaderCase {
    const char* Name;
    BootHeader Header;
    bool Safe;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.Name;
}

class HeaderSafetyOf : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderSafetyOf, OnlyTheOldOrNewIdsMayFollowTheMarker)
{
    EXPECT_EQ(IsSafeHeader(GetParam().Header, kOld), GetParam().Safe);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderSafetyOf,
                         testing::Values(HeaderCase{"Old", kOld, true}, HeaderCase{"New", kNew, true},
                                         HeaderCase{"WipedNew", kWipedNew, true}, HeaderCase{"Erased", kErased, true},
                                         HeaderCase{"Mixed", kMixed, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct CycleCase {
    const char* Name;
    BootHeader Before;
    BootHeader After;
    bool LeavesUnsafe;
};

void PrintTo(const CycleCase& c, std::ostream* os)
{
    *os << c.Name;
}

class WriteCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(WriteCycle, ACutMayLeaveAnyMixOfTheBytesItChanges)
{
    const CycleCase& c = GetParam();
    EXPECT_EQ(UnsafeStateWithin(c.Before, c.After, kOld).has_value(), c.LeavesUnsafe);
}

INSTANTIATE_TEST_SUITE_P(Cycles, WriteCycle,
                         testing::Values(CycleCase{"WholeHeaderAtOnce", kOld, kNew, true},
                                         CycleCase{"ClearMarker", kOld, WithClearedMarker(kOld), false},
                                         CycleCase{"IdsBehindAClearedMarker", WithClearedMarker(kOld), kWipedNew,
                                                   false},
                                         CycleCase{"MarkerLast", kWipedNew, kNew, false},
                                         CycleCase{"IdsBehindTheMarker", kOld, kMixed, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
