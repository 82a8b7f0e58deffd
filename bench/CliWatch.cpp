// SPDX-License-Identifier: MIT
// What `--watch` costs on simulated boards, through the command line's own entry, in real time
// and with the simulated library's hot-plug events, as the demo runs it:
// - boards plugged in while the station waits (by another thread, as a person would), from the
//   plug to the last `updated` line: one board, and 32 at once, also less the 40 ms each board's
//   update sleeps;
// - the CPU an idle station takes with 32 boards plugged in that need nothing (new-style, not yet
//   replugged, so each scan probes them), with the events and their one-second scan, and without
//   (every kQuickScanPeriod, as over the maker's QORVEL.dll).
// Prints one `key: value` line per figure; medians of several runs.
#include "CommandLine.h"
#include "HelperFirmware.h"
#include "IDProgram.h"
#include "RunCommandLine.h"
#include "Sampling.h"
#include "SimBackend.h"
#include "SimDevices.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>

namespace {

constexpr int kRuns = 3;
constexpr unsigned kManyBoards = 32;
constexpr double kPausesPerBoardMs = std::chrono::duration<double, std::milli>(kUpdateIDPauses).count();
// Long enough for the station's first scan to be over: it waits when the boards come.
constexpr std::chrono::milliseconds kBeforePlug{300};
constexpr std::chrono::seconds kIdleSpan{5};

// Standard output that notes when the expected number of `updated` lines has come, then asks the
// watch to stop, as Ctrl+C would.
class UpdatedLines : public std::streambuf {
public:
    explicit UpdatedLines(unsigned expected) : expected_(expected) {}
    double lastMs() const { return lastMs_; }
    unsigned count() const { return count_; }

protected:
    int_type overflow(int_type c) override
    {
        if (c != '\n') {
            line_ += static_cast<char>(c);
            return c;
        }
        if (line_.ends_with(": updated") && ++count_ == expected_) {
            lastMs_ = bench::wallMs();
            std::raise(SIGINT);
        }
        line_.clear();
        return c;
    }

private:
    unsigned expected_;
    unsigned count_ = 0;
    std::string line_;
    double lastMs_ = 0;
};

// The simulator as a library without hot-plug events would be (the maker's QORVEL.dll): polled.
class PolledRack : public qorvel_sim::SimBackend {
public:
    std::unique_ptr<BoardEvents> StartEvents() const override { return nullptr; }
};

// The demo's program over the simulator, through `backend` (with or without hot-plug events).
int runWatch(std::ostream& out, std::shared_ptr<Backend> backend)
{
    const Program program = BuildProgram({.Name = "kv4810-idupdate", .Backend = std::move(backend)});
    std::ostream err(nullptr);
    CommandLineContext context{program, out, err};
    const std::vector<std::string_view> arguments{"--watch"};
    return RunArguments(arguments, context).value_or(-1);
}

// Wall milliseconds from plugging `boards` old-style boards into a waiting station to the last
// one's `updated` line.
double plugToUpdatedMs(rack::BoardRack& rack, unsigned boards)
{
    rack.removeAll();
    UpdatedLines lines(boards);
    std::ostream out(&lines);
    double pluggedMs = 0;
    std::thread person([&] {
        std::this_thread::sleep_for(kBeforePlug);
        const std::lock_guard lock(rack.mutex());
        for (unsigned slot = 0; slot < boards; ++slot)
            rack.plug(slot, rack::presets::oldStyle());
        pluggedMs = bench::wallMs();
    });
    const int status = runWatch(out, std::make_shared<qorvel_sim::SimBackend>());
    person.join();
    if (status != kExitSuccess || lines.count() != boards)
        throw std::runtime_error("--watch ended with status " + std::to_string(status) + " after " +
                                 std::to_string(lines.count()) + " of " + std::to_string(boards) + " updates");
    return lines.lastMs() - pluggedMs;
}

// Percent of one core a station takes over kIdleSpan with 32 boards that need nothing.
double idleCpuPercent(rack::BoardRack& rack, std::shared_ptr<Backend> backend)
{
    rack.removeAll();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    for (unsigned slot = 0; slot < kManyBoards; ++slot)
        rack.plug(slot, rack::presets::newStyleNotReplugged(helper));
    UpdatedLines lines(1);
    std::ostream out(&lines);
    const double startMs = bench::processCpuMs();
    std::thread stopper([] {
        std::this_thread::sleep_for(kIdleSpan);
        std::raise(SIGINT);
    });
    runWatch(out, std::move(backend));
    stopper.join();
    const double spanMs = std::chrono::duration<double, std::milli>(kIdleSpan).count();
    return 100 * (bench::processCpuMs() - startMs) / spanMs;
}

} // namespace

int main()
{
    rack::BoardRack& rack = rack::theRack();
    std::vector<double> one;
    std::vector<double> many;
    std::vector<double> idleQuick;
    std::vector<double> idleEvents;
    for (int run = 0; run < kRuns; ++run) {
        one.push_back(plugToUpdatedMs(rack, 1));
        many.push_back(plugToUpdatedMs(rack, kManyBoards));
    }
    // Each scan's simulated boards run one microframe before each transfer, as for the window's
    // scan figures (BoardCosts.cpp), so that the figure is the program's and not the simulator's.
    rack.setHostGap(sim::Board::kCoreTransferTime);
    for (int run = 0; run < kRuns; ++run) {
        idleQuick.push_back(idleCpuPercent(rack, std::make_shared<PolledRack>()));
        idleEvents.push_back(idleCpuPercent(rack, std::make_shared<qorvel_sim::SimBackend>()));
    }
    std::printf("watch_plug_to_updated_ms: %.1f\n", bench::median(one));
    std::printf("watch_32_boards_ms: %.1f\n", bench::median(many));
    std::printf("watch_32_boards_overhead_ms: %.1f\n", bench::median(many) - kManyBoards * kPausesPerBoardMs);
    std::printf("watch_idle_cpu_percent: %.2f\n", bench::median(idleQuick));
    std::printf("watch_idle_hotplug_cpu_percent: %.2f\n", bench::median(idleEvents));
    return 0;
}
