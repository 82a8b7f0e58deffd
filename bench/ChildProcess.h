// SPDX-License-Identifier: MIT
// A program started by a bench harness, watched from outside through /proc.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace bench {

class ChildProcess {
public:
    // Starts command[0] (a path) with the arguments that follow and the harness's environment;
    // its standard output goes to a pipe when `captureOutput`, else to /dev/null like its
    // standard error. Throws std::runtime_error when it cannot start.
    ChildProcess(const std::vector<std::string>& command, bool captureOutput);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends the child if it still runs, and waits for it.
    ~ChildProcess();

    // All of its standard output, once it has exited; returns its exit status.
    int ReadAllAndWait(std::string& output);
    // CPU time of all its threads so far, in milliseconds (per-thread scheduler counters, which
    // are finer than the 10 ms ticks of /proc/<pid>/stat).
    double CpuMs() const;
    // Peak resident memory so far, in KiB (VmHWM).
    long PeakResidentKiB() const;
    // Reaps it when it has exited.
    bool Running();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    bool reaped_ = false;
};

} // namespace bench
