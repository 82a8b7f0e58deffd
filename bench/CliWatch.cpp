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
    double LastMs() const { return lastMs_; }
    unsigned Count() const { return count_; }

protected:
    int_type overflow(int_type c) override
    {
        if (c != '\n') {
            line_ += static_cast<char>(c);
            return c;
        }
        if (line_.ends_with(": updated") && ++count_ == expected_) {
            lastMs_ = bench::WallMs();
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
int RunWatch(std::ostream& out, std::shared_ptr<Backend> backend)
{
    const Program program = BuildProgram({.Name = "kv4810-idupdate", .Backend = std::move(backend)});
    std::ostream err(nullptr);
    CommandLineContext context{program, out, err};
    const std::vector<std::string_view> arguments{"--watch"};
    return RunArguments(arguments, context).value_or(-1);
}

// Wall milliseconds from plugging `boards` old-style boards into a waiting station to the last
// one's `updated` line.
double PlugToUpdatedMs(rack::BoardRack& rack, unsigned boards)
{
    rack.RemoveAll();
    UpdatedLines lines(boards);
    std::ostream out(&lines);
    double pluggedMs = 0;
    std::thread person([&] {
        std::this_thread::sleep_for(kBeforePlug);
        const std::lock_guard lock(rack.Mutex());
        for (unsigned slot = 0; slot < boards; ++slot)
            rack.Plug(slot, rack::presets::OldStyle());
        pluggedMs = bench::WallMs();
    });
    const int status = RunWatch(out, std::make_shared<qorvel_sim::SimBackend>());
    person.join();
    if (status != kExitSuccess || lines.Count() != boards)
        throw std::runtime_error("--watch ended with status " + std::to_string(status) + " after " +
                                 std::to_string(lines.Count()) + " of " + std::to_string(boards) + " updates");
    return lines.LastMs() - pluggedMs;
}

// Percent of one core a station takes over kIdleSpan with 32 boards that need nothing.
double IdleCpuPercent(rack::BoardRack& rack, std::shared_ptr<Backend> backend)
{
    rack.RemoveAll();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    for (unsigned slot = 0; slot < kManyBoards; ++slot)
        rack.Plug(slot, rack::presets::NewStyleNotReplugged(helper));
    UpdatedLines lines(1);
    std::ostream out(&lines);
    const double startMs = bench::ProcessCpuMs();
    std::thread stopper([] {
        std::this_thread::sleep_for(kIdleSpan);
        std::raise(SIGINT);
    });
    RunWatch(out, std::move(backend));
    stopper.join();
    const double spanMs = std::chrono::duration<double, std::milli>(kIdleSpan).count();
    return 100 * (bench::ProcessCpuMs() - startMs) / spanMs;
}

} // namespace

int main()
{
    rack::BoardRack& rack = rack::TheRack();
    std::vector<double> one;
    std::vector<double> many;
    std::vector<double> idleQuick;
    std::vector<double> idleEvents;
    for (int run = 0; run < kRuns; ++run) {
        one.push_back(PlugToUpdatedMs(rack, 1));
        many.push_back(PlugToUpdatedMs(rack, kManyBoards));
    }
    // Each scan's simulated boards run one microframe before each transfer, as for the window's
    // scan figures (BoardCosts.cpp), so that the figure is the program's and not the simulator's.
    rack.SetHostGap(sim::Board::kCoreTransferTime);
    for (int run = 0; run < kRuns; ++run) {
        idleQuick.push_back(IdleCpuPercent(rack, std::make_shared<PolledRack>()));
        idleEvents.push_back(IdleCpuPercent(rack, std::make_shared<qorvel_sim::SimBackend>()));
    }
    std::printf("watch_plug_to_updated_ms: %.1f\n", bench::Median(one));
    std::printf("watch_32_boards_ms: %.1f\n", bench::Median(many));
    std::printf("watch_32_boards_overhead_ms: %.1f\n", bench::Median(many) - kManyBoards * kPausesPerBoardMs);
    std::printf("watch_idle_cpu_percent: %.2f\n", bench::Median(idleQuick));
    std::printf("watch_idle_hotplug_cpu_percent: %.2f\n", bench::Median(idleEvents));
    return 0;
}
