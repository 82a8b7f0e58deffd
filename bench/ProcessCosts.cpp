// SPDX-License-Identifier: MIT
// Costs of the program as a process, offscreen and with no board on the bus:
//   startup_ms        from just before the start of bench_first_paint (the product's window
//                     and entry, which reports its first paint) to that paint; median of runs
//   startup_cpu_ms    the CPU time that start-up took, which other work on the machine
//                     disturbs far less
//   idle_cpu_percent  CPU time of the product itself over 10 s once started, in % of one core
//   peak_rss_mb       the product's peak resident memory by then, in MiB
// Usage: bench_process_costs <bench_first_paint> <kv4810-idupdate>
#include "ChildProcess.h"
#include "Sampling.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kStartRuns = 7;
constexpr auto kSettle = 2s; // start-up and the first scans are over by then
constexpr auto kIdleWindow = 10s;

struct Startup {
    double WallMs;
    double CpuMs;
};

double Reported(const std::string& output, const std::string& key)
{
    const std::size_t at = output.find(key + ": ");
    if (at == std::string::npos)
        throw std::runtime_error("the window reported no " + key);
    return std::strtod(output.c_str() + at + key.size() + 2, nullptr);
}

Startup StartOnce(const std::string& firstPaintProgram)
{
    const double start = bench::WallMs();
    bench::ChildProcess child({firstPaintProgram}, true);
    std::string output;
    if (child.ReadAllAndWait(output) != 0)
        throw std::runtime_error(firstPaintProgram + " failed");
    return {Reported(output, "first_paint_monotonic_ms") - start, Reported(output, "first_paint_cpu_ms")};
}

// Wall time depends on what else the machine runs; the CPU time much less.
void MeasureStartup(const std::string& firstPaintProgram)
{
    // The first start reads the libraries from disk; later ones find them cached, as a user's
    // second start does.
    StartOnce(firstPaintProgram);
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int run = 0; run < kStartRuns; ++run) {
        const Startup each = StartOnce(firstPaintProgram);
        wall.push_back(each.WallMs);
        cpu.push_back(each.CpuMs);
    }
    std::printf("startup_ms: %.1f\nstartup_cpu_ms: %.1f\n", bench::Median(wall), bench::Median(cpu));
}

void MeasureIdle(const std::string& product)
{
    bench::ChildProcess child({product}, false);
    std::this_thread::sleep_for(kSettle);
    const double before = child.CpuMs();
    const double start = bench::WallMs();
    std::this_thread::sleep_for(kIdleWindow);
    if (!child.Running())
        throw std::runtime_error(product + " exited while idle");
    const double used = child.CpuMs() - before;
    const double elapsed = bench::WallMs() - start;
    const long peakKiB = child.PeakResidentKiB();
    std::printf("idle_cpu_percent: %.3f\n", 100.0 * used / elapsed);
    std::printf("peak_rss_mb: %.1f\n", static_cast<double>(peakKiB) / 1024.0);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <bench_first_paint> <kv4810-idupdate>\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program runs once per user: a runtime directory of our own keeps a copy the user has
    // open from making the measured one hand over and exit at once.
    char runtimeDir[] = "/tmp/kv4810-bench-XXXXXX";
    if (!mkdtemp(runtimeDir)) {
        std::perror("bench_process_costs: mkdtemp");
        return 1;
    }
    setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    int status = 0;
    try {
        MeasureStartup(argv[1]);
        std::fflush(stdout);
        MeasureIdle(argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_process_costs: %s\n", error.what());
        status = 1;
    }
    std::filesystem::remove_all(runtimeDir);
    return status;
}
