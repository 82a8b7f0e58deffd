// SPDX-License-Identifier: MIT
// What must hold of the main window after every scan cycle that rebuilt its list.
#pragma once

#include <string>

class TForm1;

// Empty when the list matches the masks of the last rebuild (one button per device index in
// any mask, ascending, captioned by class), every listed button is a live child of the form
// and no other device button is, the selection is -1 exactly when the list is empty (else a
// valid position), only the selected button is bold, and Update is enabled exactly when a
// board is selected. Otherwise says what is wrong. Dereferences no button it has not found
// among the form's children.
std::string WindowInvariantViolation(const TForm1& form);
