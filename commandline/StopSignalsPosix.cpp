// SPDX-License-Identifier: MIT
#include "StopSignals.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// SIGHUP: the terminal or the SSH session went away.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction replaced[std::size(kSignals)];
struct sigaction replacedPipe;

extern "C" void OnStopSignal(int)
{
    requested = true;
}

} // namespace

StopSignals::StopSignals()
{
    requested = false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A board's transfers and the log's writes go on as if nothing happened.
    action.sa_flags = SA_RESTART;
    for (std::size_t n = 0; n < std::size(kSignals); ++n)
        sigaction(kSignals[n], &action, &replaced[n]);
    // A reader that went away (| head, a dead tee) makes the write fail instead, which the
    // command takes as its cue to stop after the board in progress.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &replacedPipe);
}

StopSignals::~StopSignals()
{
    for (std::size_t n = 0; n < std::size(kSignals); ++n)
        sigaction(kSignals[n], &replaced[n], nullptr);
    sigaction(SIGPIPE, &replacedPipe, nullptr);
}

bool StopSignals::Requested() const
{
    return requested;
}
