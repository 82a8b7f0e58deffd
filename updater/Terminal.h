// SPDX-License-Identifier: MIT
// Whether the command line may redraw a progress line in place on standard output.
#pragma once

// True when standard output is a terminal (on Windows: a console that takes the escape
// sequences the progress line uses, which this call switches on).
bool ProgressLineFits();
