// SPDX-License-Identifier: MIT
// The board server's cost with boards on the bus and no host traffic, as kv4810-board-server's
// main loop runs it (a look at the boards every 20 ms) while the boards run in real time:
//   server_idle_cpu_percent  CPU time over 5 s with 8 boards on the bus, in % of one core
// The boards are of every state the server offers: cores held in reset, the helper firmware
// polling for a SETUP, and the bare controller.
#include "BoardServer.h"
#include "HelperFirmware.h"
#include "Sampling.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main()
{
    constexpr double kMeasuredMs = 5000;
    const char* const kinds[] = {"old",         "new",          "corrupt",   "corrupt-other", "bare-no-eeprom",
                                 "already-new", "corrupt-zero", "bare-blank"};
    boardserver::BoardServer boards(0, false, rack::HelperFirmware());
    for (unsigned index = 0; index < 8; ++index) {
        const std::string plugged = boards.Command("plug " + std::to_string(index) + " " + kinds[index]);
        if (plugged != "ok") {
            std::fprintf(stderr, "bench_server_idle: %s\n", plugged.c_str());
            return 1;
        }
    }
    boards.Track();
    // Past the helper's start-up and any first look.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    boards.Track();

    const double startCpu = bench::ProcessCpuMs();
    const double startWall = bench::WallMs();
    while (bench::WallMs() - startWall < kMeasuredMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!boards.Track().empty()) {
            std::fprintf(stderr, "bench_server_idle: a board changed while nothing talked to it\n");
            return 1;
        }
    }
    const double cpu = bench::ProcessCpuMs() - startCpu;
    const double wall = bench::WallMs() - startWall;
    std::printf("server_idle_cpu_percent: %.3f\n", 100.0 * cpu / wall);
    return 0;
}
