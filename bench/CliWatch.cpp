// SPDX-License-Identifier: MIT
// What `--watch` costs when 32 simulated old-style boards are plugged in at once, from the
// moment they are plugged to the 32nd `updated` line: wall time, and wall time less the pauses
// the watch must make (the wait for its next scan and the 40 ms each board's update sleeps).
// Prints one `key: value` line per figure; medians of several runs.
#include "CommandLine.h"
#include "DeviceLibrary.h"
#include "RunCommandLine.h"
#include "Sampling.h"
#include "SimDevices.h"
#include "SimLocation.h"
#include "WatchPacing.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr int kRuns = 3;
constexpr unsigned kBoards = 32;
constexpr double kPausesPerBoardMs = 40;  // the two 20 ms pauses UpdateID makes for the EEPROM

// The first pause after the watch's first scan (no board yet) plugs the boards and waits for the
// next scan as the program does; the next pause comes once every board was updated, and ends it.
class PlugAllAtOnce : public WatchPacing {
public:
    explicit PlugAllAtOnce(rack::BoardRack& bench) : bench_(bench) {}

    bool StopRequested() override { return endMs_ > 0; }
    void Pause(std::chrono::milliseconds period) override
    {
        if (pluggedMs_ > 0) {
            endMs_ = bench::wallMs();
            return;
        }
        for (unsigned slot = 0; slot < kBoards; ++slot)
            bench_.plug(slot, rack::presets::oldStyle());
        pluggedMs_ = bench::wallMs();
        std::this_thread::sleep_for(period);
        scanWaitMs_ = bench::wallMs() - pluggedMs_;
    }

    double totalMs() const { return endMs_ - pluggedMs_; }
    double pausesMs() const { return scanWaitMs_ + kBoards * kPausesPerBoardMs; }

private:
    rack::BoardRack& bench_;
    double pluggedMs_ = 0;
    double scanWaitMs_ = 0;
    double endMs_ = 0;
};

struct Sample {
    double totalMs;
    double overheadMs;
};

Sample watchAllMs(rack::BoardRack& bench)
{
    bench.removeAll();
    std::ostringstream out;
    std::ostringstream err;
    PlugAllAtOnce pacing(bench);
    CommandLineContext context{"kv4810-idupdate", {QorvelSimLocation, QorvelSimVendorId}, out, err, false, nullptr,
                               &pacing};
    const std::vector<std::string_view> arguments{"--watch"};
    const int status = RunArguments(arguments, context).value_or(-1);
    const std::string text = out.str();
    std::size_t updated = 0;
    for (std::size_t at = text.find(": updated\n"); at != std::string::npos; at = text.find(": updated\n", at + 1))
        ++updated;
    if (status != kExitSuccess || updated != kBoards)
        throw std::runtime_error("--watch ended with status " + std::to_string(status) + " after " +
                                 std::to_string(updated) + " updates: " + text);
    return {pacing.totalMs(), pacing.totalMs() - pacing.pausesMs()};
}

} // namespace

int main()
{
    InstallDeviceLibrary(qorvel_sim::Library());
    rack::BoardRack& bench = rack::theRack();
    std::vector<double> totals;
    std::vector<double> overheads;
    for (int run = 0; run < kRuns; ++run) {
        const Sample sample = watchAllMs(bench);
        totals.push_back(sample.totalMs);
        overheads.push_back(sample.overheadMs);
    }
    std::printf("watch_32_boards_ms: %.1f\n", bench::median(totals));
    std::printf("watch_32_boards_overhead_ms: %.1f\n", bench::median(overheads));
    return 0;
}
