// SPDX-License-Identifier: MIT
// What `--update all` costs on 8 simulated old-style boards, from the survey to the summary:
// wall time, and wall time less the 40 ms of pauses each board's update must make. Prints one
// `key: value` line per figure; medians of several runs, the boards plugged afresh for each.
#include "CommandLine.h"
#include "IDProgram.h"
#include "RunCommandLine.h"
#include "Sampling.h"
#include "SimBackend.h"
#include "SimDevices.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

constexpr int kRuns = 5;
constexpr unsigned kBoards = 8;
constexpr double kPausesPerBoardMs = std::chrono::duration<double, std::milli>(kUpdateIDPauses).count();

double UpdateAllMs(const Program& program, rack::BoardRack& rack)
{
    rack.RemoveAll();
    for (unsigned slot = 0; slot < kBoards; ++slot)
        rack.Plug(slot, rack::presets::OldStyle());
    std::ostringstream out;
    std::ostringstream err;
    CommandLineContext context{program, out, err};
    const std::vector<std::string_view> arguments{"--update", "all"};
    const double start = bench::WallMs();
    const int status = RunArguments(arguments, context).value_or(-1);
    const double ms = bench::WallMs() - start;
    if (status != kExitSuccess)
        throw std::runtime_error("--update all ended with status " + std::to_string(status) + ": " + out.str());
    return ms;
}

} // namespace

int main()
{
    const Program program =
        BuildProgram({.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_sim::SimBackend>()});
    rack::BoardRack& rack = rack::TheRack();
    std::vector<double> samples;
    for (int run = 0; run < kRuns; ++run)
        samples.push_back(UpdateAllMs(program, rack));
    const double ms = bench::Median(samples);
    std::printf("cli_update_all_8_ms: %.1f\n", ms);
    std::printf("cli_update_all_8_overhead_ms: %.1f\n", ms - kBoards * kPausesPerBoardMs);
    return 0;
}
