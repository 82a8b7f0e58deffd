// SPDX-License-Identifier: MIT
// Ctrl+C and its kin, turned into a request that a long-running command (--update, --watch)
// ends at its next safe point rather than the process ending at once: SIGINT, SIGTERM and SIGHUP on Linux,
// Ctrl+C and Ctrl+Break in the Windows console. On Linux SIGPIPE is ignored meanwhile, so that a
// reader that went away fails a write rather than ending the process in the middle of a board.
// One object at a time; it puts back what it replaced.
#pragma once

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once one of the signals arrived while this object lived.
    bool Requested() const;
};
