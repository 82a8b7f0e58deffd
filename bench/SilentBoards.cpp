// SPDX-License-Identifier: MIT
// How long the window's scan cycle blocks it when boards never answer endpoint 0, through the
// real libusb device library over an emulated usbfs, with libusb's own timeouts in wall time.
// Cycles run on the window's one-second period, so that quiet periods end as they would.
// Prints the longest cycle of 20 with one silent board among three good ones, and the mean and
// longest of 30 cycles with 32 silent boards, as `key: value` lines.
#include "EmulatedUsbBus.h"
#include "MainUnit.h"
#include "Preload.h"
#include "Sampling.h"
#include "ScanBoards.h"
#include "UsbBackend.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr int kOneSilentCycles = 20;
constexpr int kAllSilentCycles = 30;
constexpr unsigned kGoodBoards = 3;
constexpr unsigned kSilentBoards = 32;

// Plugs good boards on the first ports and silent ones after them; the window has not met any.
void PlugBoards(usbfs::EmulatedUsbBus& bus, unsigned good, unsigned silent)
{
    bus.Clear();
    for (unsigned port = 1; port <= good + silent; ++port) {
        bus.Plug(port, rack::presets::OldStyle());
        if (port > good)
            bus.Board(port).StopAnswering();
    }
}

// Wall milliseconds of each scan cycle, started on the window's period as its timer would.
std::vector<double> ScanCycles(TForm1& window, int cycles)
{
    std::vector<double> samples;
    auto next = std::chrono::steady_clock::now();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        std::this_thread::sleep_until(next);
        next += kScanPeriod;
        const double start = bench::WallMs();
        window.ScanTimeTimer();
        samples.push_back(bench::WallMs() - start);
    }
    return samples;
}

double Mean(const std::vector<double>& samples)
{
    return std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
}

} // namespace

int main(int argc, char* argv[])
{
    const Program program =
        BuildProgram({.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_usb::UsbBackend>()});
    usbfs::RunWithPreload(argv);
    // Static, so that it outlives the device library's libusb context, which is made later.
    static usbfs::EmulatedUsbBus bus;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    TForm1 window(program);
    window.show();

    PlugBoards(bus, kGoodBoards, 1);
    const std::vector<double> oneSilent = ScanCycles(window, kOneSilentCycles);
    std::printf("scan_hung1_max_ms: %.1f\n", *std::ranges::max_element(oneSilent));

    PlugBoards(bus, 0, kSilentBoards);
    const std::vector<double> allSilent = ScanCycles(window, kAllSilentCycles);
    std::printf("scan_hung32_mean_ms: %.1f\n", Mean(allSilent));
    std::printf("scan_hung32_max_ms: %.1f\n", *std::ranges::max_element(allSilent));
    bus.Clear();
    return 0;
}
