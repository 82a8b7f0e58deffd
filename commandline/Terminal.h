// SPDX-License-Identifier: MIT
// What the command line's standard streams are: a terminal echoes a typed Ctrl+C as "^C" where its
// cursor stands, and only some terminals take the control sequences that redraw a line in place.
#pragma once

struct Terminals {
    bool Out = false; // standard output is a terminal
    bool Err = false; // standard error is a terminal
    // Standard output is a terminal that takes the sequences of the progress line (on Windows: a
    // console that takes them once this call has switched them on).
    bool ControlSequences = false;
};

Terminals StandardTerminals();

// Whether a terminal whose TERM is `term` (null: not set) takes control sequences. "dumb" (an
// editor's shell buffer, a plain serial line) takes none; on Linux neither does a terminal that
// says nothing of itself, while a Windows console sets no TERM at all.
bool TermTakesControlSequences(const char* term);
