// SPDX-License-Identifier: MIT
// One case of the fault matrix, run as a user would meet it: the window lists the board, the
// Update command runs into the fault, the user replugs the board and, unless it came up with
// the new identity, updates it again.
#pragma once

#include "FaultMatrixCases.h"

#include "BoardPresets.h"

#include <string>
#include <vector>

struct CaseOutcome {
    std::vector<std::string> Problems; // empty when every promise held
    unsigned WriteCycles = 0;          // EEPROM write cycles of the faulty command
};

// Needs a QApplication. Uses the simulated library's rack, clearing it first and last.
CaseOutcome RunUpdateUnderFault(const rack::BoardRecipe& board, const MatrixCase& matrixCase);
