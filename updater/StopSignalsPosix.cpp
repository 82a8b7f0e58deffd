// SPDX-License-Identifier: MIT
#include "StopSignals.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction replaced[std::size(kSignals)];

extern "C" void onStopSignal(int)
{
    requested = true;
}

} // namespace

StopSignals::StopSignals()
{
    requested = false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // A board's transfers and the log's writes go on as if nothing happened.
    action.sa_flags = SA_RESTART;
    for (std::size_t n = 0; n < std::size(kSignals); ++n)
        sigaction(kSignals[n], &action, &replaced[n]);
}

StopSignals::~StopSignals()
{
    for (std::size_t n = 0; n < std::size(kSignals); ++n)
        sigaction(kSignals[n], &replaced[n], nullptr);
}

bool StopSignals::Requested() const
{
    return requested;
}
