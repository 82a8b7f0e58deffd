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
    std::filesystem::path Hex;
    std::uint16_t End;
};

struct Measure {
    double Instructions = 0;
    double MachineCycles = 0;
    double Seconds = 0;
};

Program LoadProgram(const char* name)
{
    const std::filesystem::path dir = std::filesystem::path(KV4810_BENCH_PROGRAM_DIR) / name;
    return {dir / "cpu_load.ihx",
            static_cast<std::uint16_t>(coretest::MapSymbol(dir / "cpu_load.map", "end_of_program"))};
}

double ProcessCpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double ChildrenCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class NoBus : public sim::CoreBus {
public:
    std::uint8_t ReadXdata(std::uint16_t) override { throw std::logic_error("bus read"); }
    void WriteXdata(std::uint16_t, std::uint8_t) override { throw std::logic_error("bus write"); }
    std::uint8_t ReadSfr(std::uint8_t) override { throw std::logic_error("SFR read"); }
    void WriteSfr(std::uint8_t, std::uint8_t) override { throw std::logic_error("SFR write"); }
    int AutovectorByte(std::uint16_t) override { return -1; }
};

// Best of a few runs, to keep other work on the machine out of the figure.
Measure TimeCore(const Program& p)
{
    Measure best;
    for (int i = 0; i < kCoreRepeats; ++i) {
        std::vector<std::uint8_t> ram(0x4000);
        coretest::LoadIntelHex(p.Hex, ram);
        NoBus bus;
        sim::Core8051 core(ram, bus);
        const double start = ProcessCpuSeconds();
        while (core.Pc() != p.End) {
            core.Step();
        }
        const double took = ProcessCpuSeconds() - start;
        if (i == 0 || took < best.Seconds) {
            best = {static_cast<double>(core.Instructions()), static_cast<double>(core.Cycles()), took};
        }
    }
    return best;
}

Measure TimeS51(const Program& p)
{
    const double start = ChildrenCpuSeconds();
    const coretest::S51State state = coretest::RunS51({KV4810_S51, p.Hex, p.End, 0, 0, 120});
    return {static_cast<double>(state.Instructions), static_cast<double>(state.Clocks) / 12.0,
            ChildrenCpuSeconds() - start};
}

Measure Difference(const Measure& longer, const Measure& shorter)
{
    return {longer.Instructions - shorter.Instructions, longer.MachineCycles - shorter.MachineCycles,
            longer.Seconds - shorter.Seconds};
}

void Print(const char* who, const Measure& m)
{
    std::printf("%-5s %12.0f instructions %12.0f machine cycles in %7.3f s: %8.2f M instructions/s, "
                "%8.2f M machine cycles/s\n",
                who, m.Instructions, m.MachineCycles, m.Seconds, m.Instructions / m.Seconds / 1e6,
                m.MachineCycles / m.Seconds / 1e6);
}

} // namespace

int main()
{
    const Program shortRun = LoadProgram("short");
    const Program longRun = LoadProgram("long");
    const Measure core = TimeCore(longRun);
    const Measure s51 = Difference(TimeS51(longRun), TimeS51(shortRun));
    Print("core", core);
    Print("s51", s51);

    const double instructionRatio = (core.Instructions / core.Seconds) / (s51.Instructions / s51.Seconds);
    const double cycleRatio = (core.MachineCycles / core.Seconds) / (s51.MachineCycles / s51.Seconds);
    const double fx2Ratio = core.MachineCycles / core.Seconds / kFx2MachineCyclesPerSecond;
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
