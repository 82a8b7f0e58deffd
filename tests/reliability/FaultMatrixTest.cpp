// SPDX-License-Identifier: MIT
// The fault matrix: whatever fails during an Update command, the window reports it under
// the right light, the scan goes on, the EEPROM never holds a header with mixed IDs, and the
// board, once replugged, either has the new identity or is listed and can be updated.
#include "UpdateUnderFault.h"

#include "HelperFirmware.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

struct MatrixBoard {
    const char* Name;
    std::function<rack::BoardRecipe(const sim::FirmwareImage&)> Make;
};

void PrintTo(const MatrixBoard& board, std::ostream* os)
{
    *os << board.Name;
}

const MatrixBoard kBoards[] = {
    {"OldStyle24C02", [](const auto&) { return rack::presets::OldStyle(sim::k24C02); }},
    {"OldStyle24C64", [](const auto&) { return rack::presets::OldStyle(sim::k24C64); }},
    // A corrupted board whose EEPROM holds a KV-4810 header; one that holds none is not written.
    {"CorruptUnreadEeprom", [](const auto&) { return rack::presets::CorruptUnreadEeprom(); }},
    {"OldStyleWithHelperRunning", [](const auto& helper) { return rack::presets::OldStyleWithHelper(helper); }},
};

class FaultMatrix : public testing::TestWithParam<MatrixBoard> {};

TEST_P(FaultMatrix, EveryFaultLeavesABoardTheProgramListsAndCanFix)
{
    const rack::BoardRecipe board = GetParam().Make(rack::HelperFirmware());
    const CaseOutcome dryRun = RunUpdateUnderFault(board, {"background faults only", ThroughTheWipe(), {}});
    ASSERT_TRUE(dryRun.Problems.empty()) << dryRun.Problems.front();
    // Two header writes and the wipe must reach the EEPROM, else the matrix would miss them.
    ASSERT_GE(dryRun.WriteCycles, 3u);

    const std::vector<MatrixCase> cases = FaultMatrixCases(dryRun.WriteCycles);
    unsigned passed = 0;
    for (const MatrixCase& matrixCase : cases) {
        const CaseOutcome outcome = RunUpdateUnderFault(board, matrixCase);
        for (const std::string& problem : outcome.Problems)
            ADD_FAILURE() << matrixCase.Name << ": " << problem;
        passed += outcome.Problems.empty() ? 1 : 0;
    }
    std::cout << "fault_matrix " << GetParam().Name << ": cases " << cases.size() << ", passed " << passed << " ("
              << dryRun.WriteCycles << " EEPROM write cycles)\n";
    EXPECT_EQ(passed, cases.size());
}

INSTANTIATE_TEST_SUITE_P(Boards, FaultMatrix, testing::ValuesIn(kBoards),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
