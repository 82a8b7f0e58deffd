// SPDX-License-Identifier: MIT
// How fast the 8051 core simulates, against ucsim's s51 on the same program and against a real
// FX2 at 48 MHz (12 million machine cycles a second). s51 runs as a subprocess, so its start-up
// cost is taken out by timing a short and a long build of the same program and using the
// difference. Times are CPU seconds (s51's taken from the waited-for children), so that other
// work on a shared machine disturbs the figures less.
#include "Core8051.h"
#include "LoadIntelHex.h"
#include "S51Session.h"
#include "SdccMap.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr double kFx2MachineCyclesPerSecond = 12e6;
constexpr int kCoreRepeats = 5;

struct Program {
    std::filesystem::path hex;
    std::uint16_t end;
};

struct Measure {
    double instructions = 0;
    double machineCycles = 0;
    double seconds = 0;
};

Program program(const char* name)
{
    const std::filesystem::path dir = std::filesystem::path(KV4810_BENCH_PROGRAM_DIR) / name;
    return {dir / "cpu_load.ihx",
            static_cast<std::uint16_t>(coretest::mapSymbol(dir / "cpu_load.map", "end_of_program"))};
}

double processCpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double childrenCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class NoBus : public sim::CoreBus {
public:
    std::uint8_t readXdata(std::uint16_t) override { throw std::logic_error("bus read"); }
    void writeXdata(std::uint16_t, std::uint8_t) override { throw std::logic_error("bus write"); }
    std::uint8_t readSfr(std::uint8_t) override { throw std::logic_error("SFR read"); }
    void writeSfr(std::uint8_t, std::uint8_t) override { throw std::logic_error("SFR write"); }
    int autovectorByte(std::uint16_t) override { return -1; }
};

// Best of a few runs, to keep other work on the machine out of the figure.
Measure timeCore(const Program& p)
{
    Measure best;
    for (int i = 0; i < kCoreRepeats; ++i) {
        std::vector<std::uint8_t> ram(0x4000);
        coretest::loadIntelHex(p.hex, ram);
        NoBus bus;
        sim::Core8051 core(ram, bus);
        const double start = processCpuSeconds();
        while (core.pc() != p.end) {
            core.step();
        }
        const double took = processCpuSeconds() - start;
        if (i == 0 || took < best.seconds) {
            best = {static_cast<double>(core.instructions()), static_cast<double>(core.cycles()), took};
        }
    }
    return best;
}

Measure timeS51(const Program& p)
{
    const double start = childrenCpuSeconds();
    const coretest::S51State state = coretest::runS51({KV4810_S51, p.hex, p.end, 0, 0, 120});
    return {static_cast<double>(state.instructions), static_cast<double>(state.clocks) / 12.0,
            childrenCpuSeconds() - start};
}

Measure difference(const Measure& longer, const Measure& shorter)
{
    return {longer.instructions - shorter.instructions, longer.machineCycles - shorter.machineCycles,
            longer.seconds - shorter.seconds};
}

void print(const char* who, const Measure& m)
{
    std::printf("%-5s %12.0f instructions %12.0f machine cycles in %7.3f s: %8.2f M instructions/s, "
                "%8.2f M machine cycles/s\n",
                who, m.instructions, m.machineCycles, m.seconds, m.instructions / m.seconds / 1e6,
                m.machineCycles / m.seconds / 1e6);
}

} // namespace

int main()
{
    const Program shortRun = program("short");
    const Program longRun = program("long");
    const Measure core = timeCore(longRun);
    const Measure s51 = difference(timeS51(longRun), timeS51(shortRun));
    print("core", core);
    print("s51", s51);

    const double instructionRatio = (core.instructions / core.seconds) / (s51.instructions / s51.seconds);
    const double cycleRatio = (core.machineCycles / core.seconds) / (s51.machineCycles / s51.seconds);
    const double fx2Ratio = core.machineCycles / core.seconds / kFx2MachineCyclesPerSecond;
    // Each simulator counts the cycles of the machine it models: 4-clock FX2 cycles here, 12-clock
    // 8051 cycles in s51, so the same program takes more cycles on ours; hence both ratios.
    std::printf("same program, instructions/s ratio: %.1f; machine cycles/s ratio: %.1f\n", instructionRatio,
                cycleRatio);
    std::printf("core_speed_vs_s51 below compares simulated machine cycles per second\n");
    std::printf("core_speed_vs_s51: %.1f\n", cycleRatio);
    std::printf("core_instructions_vs_s51: %.1f\n", instructionRatio);
    std::printf("core_speed_vs_fx2: %.1f\n", fx2Ratio);
    return 0;
}
