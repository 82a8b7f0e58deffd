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
    const char* name;
    std::function<rack::BoardRecipe(const sim::FirmwareImage&)> make;
};

void PrintTo(const MatrixBoard& board, std::ostream* os)
{
    *os << board.name;
}

const MatrixBoard kBoards[] = {
    {"OldStyle24C02", [](const auto&) { return rack::presets::oldStyle(sim::k24C02); }},
    {"OldStyle24C64", [](const auto&) { return rack::presets::oldStyle(sim::k24C64); }},
    // A corrupted board whose EEPROM holds a KV-4810 header; one that holds none is not written.
    {"CorruptUnreadEeprom", [](const auto&) { return rack::presets::corruptUnreadEeprom(); }},
    {"OldStyleWithHelperRunning", [](const auto& helper) { return rack::presets::oldStyleWithHelper(helper); }},
};

class FaultMatrix : public testing::TestWithParam<MatrixBoard> {};

TEST_P(FaultMatrix, EveryFaultLeavesABoardTheProgramListsAndCanFix)
{
    const rack::BoardRecipe board = GetParam().make(rack::HelperFirmware());
    const CaseOutcome dryRun = RunUpdateUnderFault(board, {"background faults only", ThroughTheWipe(), {}});
    ASSERT_TRUE(dryRun.problems.empty()) << dryRun.problems.front();
    // Two header writes and the wipe must reach the EEPROM, else the matrix would miss them.
    ASSERT_GE(dryRun.writeCycles, 3u);

    const std::vector<MatrixCase> cases = FaultMatrixCases(dryRun.writeCycles);
    unsigned passed = 0;
    for (const MatrixCase& matrixCase : cases) {
        const CaseOutcome outcome = RunUpdateUnderFault(board, matrixCase);
        for (const std::string& problem : outcome.problems)
            ADD_FAILURE() << matrixCase.name << ": " << problem;
        passed += outcome.problems.empty() ? 1 : 0;
    }
    std::cout << "fault_matrix " << GetParam().name << ": cases " << cases.size() << ", passed " << passed << " ("
              << dryRun.writeCycles << " EEPROM write cycles)\n";
    EXPECT_EQ(passed, cases.size());
}

INSTANTIATE_TEST_SUITE_P(Boards, FaultMatrix, testing::ValuesIn(kBoards),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
