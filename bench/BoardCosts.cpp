// SPDX-License-Identifier: MIT
// What the window's work costs on simulated boards: a scan cycle that finds the same 32
// boards as before and one that rebuilds their buttons (CPU time), an update of an old-style
// board (wall time less the pauses it must make, and simulated time beside its floor), and
// the traffic of the firmware load.
// Prints one `key: value` line per figure; medians of several runs.
#include "HelperFirmware.h"
#include "HelperFirmwareLoader.h"
#include "IDProgram.h"
#include "MainUnit.h"
#include "Sampling.h"
#include "SimBackend.h"
#include "SimDevices.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int kScanRuns = 21;
constexpr int kUpdateRuns = 7;
constexpr double kUpdatePausesMs = std::chrono::duration<double, std::milli>(kUpdateIDPauses).count();
constexpr unsigned kUpdatedSlot = 0;

// Every kind of board the window lists, taking turns over the 32 slots.
void PlugEverySlot(rack::BoardRack& rack, const sim::FirmwareImage& helper)
{
    const rack::BoardRecipe kinds[] = {
        rack::presets::OldStyle(),
        rack::presets::OldStyleWithHelper(helper),
        rack::presets::NewStyleNotReplugged(helper),
        rack::presets::CorruptErasedHeader(helper),
        rack::presets::CorruptZeroFirstByte(helper),
        rack::presets::CorruptOtherIds(helper),
    };
    for (unsigned slot = 0; slot < rack::BoardRack::kSlots; ++slot)
        rack.Plug(slot, kinds[slot % std::size(kinds)]);
}

// The device buttons as the window shows them, in its scroll box.
QList<QPushButton*> DeviceButtons(const TForm1& window)
{
    return window.DeviceScroll->widget()->findChildren<QPushButton*>();
}

void ExpectButtons(const TForm1& window, qsizetype count)
{
    if (DeviceButtons(window).size() != count)
        throw std::runtime_error("the window lists " + std::to_string(DeviceButtons(window).size()) + " boards, not " +
                                 std::to_string(count));
}

double ScanUnchangedMs(TForm1& window)
{
    const QPushButton* first = DeviceButtons(window).at(0);
    const double ms = bench::Median(bench::CpuSamples(kScanRuns, [&] { window.ScanTimeTimer(); }));
    if (DeviceButtons(window).at(0) != first)
        throw std::runtime_error("an unchanged scan rebuilt the list");
    return ms;
}

// Each scan finds the last slot's board of another class than the scan before, so that it
// rebuilds every button, as after a board came or went; the plug itself is not timed.
double ScanRebuildMs(TForm1& window, rack::BoardRack& boards, const sim::FirmwareImage& helper)
{
    constexpr unsigned kChangingSlot = rack::BoardRack::kSlots - 1;
    std::vector<double> samples;
    for (int run = 0; run <= kScanRuns; ++run) {
        boards.Plug(kChangingSlot, run % 2 ? rack::presets::OldStyle() : rack::presets::NewStyleNotReplugged(helper));
        const double start = bench::ProcessCpuMs();
        window.ScanTimeTimer();
        // The layout and the paint that the new buttons ask for, but no timer.
        QCoreApplication::sendPostedEvents();
        // The first run warms up, as bench::cpuSamples does.
        if (run > 0)
            samples.push_back(bench::ProcessCpuMs() - start);
    }
    ExpectButtons(window, rack::BoardRack::kSlots);
    return bench::Median(samples);
}

double UpdateOverheadMs(rack::BoardRack& rack)
{
    std::vector<double> samples;
    for (int run = 0; run < kUpdateRuns; ++run) {
        rack.Plug(kUpdatedSlot, rack::presets::OldStyle());
        const double start = bench::WallMs();
        const UpdateResult result = UpdateID(kUpdatedSlot);
        samples.push_back(bench::WallMs() - start - kUpdatePausesMs);
        if (!result.Succeeded())
            throw std::runtime_error("the update failed at stage " + std::to_string(result.StageNumber()));
    }
    return bench::Median(samples);
}

// Simulated time of one update of an old-style board, from the hold write to the end of the
// read-back, with the bus timing the simulator models. The bench runs its host gap before
// every transfer; UpdateID pauses only before the header write and the read-back and sends
// every other transfer as soon as the one before has ended, so the gaps that stand for no
// pause (the one before the hold write included) are taken out again.
double UpdateSimMs(rack::BoardRack& rack)
{
    constexpr std::size_t kPausedTransfers = 2;
    rack.Plug(kUpdatedSlot, rack::presets::OldStyle());
    rack.ClearLog();
    const sim::SimTime start = rack.Board(kUpdatedSlot).Now();
    const UpdateResult result = UpdateID(kUpdatedSlot);
    const sim::SimTime end = rack.Board(kUpdatedSlot).Now();
    if (!result.Succeeded())
        throw std::runtime_error("the update failed at stage " + std::to_string(result.StageNumber()));
    const auto transfers =
        static_cast<std::size_t>(std::count_if(rack.Log().begin(), rack.Log().end(), [](const rack::CallRecord& call) {
            return call.Call == rack::LibraryCall::VendorRead || call.Call == rack::LibraryCall::VendorWrite;
        }));
    const sim::SimDuration idle = rack::BoardRack::kDefaultHostGap * (transfers - kPausedTransfers);
    return std::chrono::duration<double, std::milli>(end - start - idle).count();
}

// What no update can go below: the pauses UpdateID makes and one EEPROM write cycle.
double UpdateSimFloorMs()
{
    return kUpdatePausesMs + std::chrono::duration<double, std::milli>(sim::Eeprom24::kWriteCycle).count();
}

struct LoadTraffic {
    std::size_t Writes = 0;
    std::size_t Bytes = 0;
};

LoadTraffic FirmwareLoadTraffic(rack::BoardRack& rack)
{
    rack.Plug(kUpdatedSlot, rack::presets::OldStyle());
    rack.ClearLog();
    if (LoadVendAx(kUpdatedSlot) != 0)
        throw std::runtime_error("the firmware load failed");
    LoadTraffic traffic;
    for (const rack::CallRecord& call : rack.Log()) {
        if (call.Call != rack::LibraryCall::VendorWrite)
            continue;
        ++traffic.Writes;
        traffic.Bytes += call.Length;
    }
    return traffic;
}

void MeasureWindow(const Program& program, rack::BoardRack& rack, const sim::FirmwareImage& helper)
{
    PlugEverySlot(rack, helper);
    TForm1 window(program);
    window.show();
    QCoreApplication::sendPostedEvents();
    ExpectButtons(window, rack::BoardRack::kSlots);
    // The bench's default gap before each transfer stands for the pauses of an update; with
    // it, every scan would simulate about a second of firmware idling. A scan sends its
    // requests back to back, so here each waits one microframe.
    std::printf("scan_unchanged_ms_with_update_gaps: %.3f\n", ScanUnchangedMs(window));
    rack.SetHostGap(sim::Board::kCoreTransferTime);
    std::printf("scan_unchanged_ms: %.3f\n", ScanUnchangedMs(window));
    std::printf("scan_rebuild_ms: %.3f\n", ScanRebuildMs(window, rack, helper));
    rack.SetHostGap(rack::BoardRack::kDefaultHostGap);
}

} // namespace

int main(int argc, char* argv[])
{
    const Program program =
        BuildProgram({.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_sim::SimBackend>()});
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    rack::BoardRack& rack = rack::TheRack();
    // The costs are counted from the record of calls.
    rack.RecordCalls(true);
    try {
        MeasureWindow(program, rack, rack::HelperFirmware());
        rack.RemoveAll();
        std::printf("update_overhead_ms: %.3f\n", UpdateOverheadMs(rack));
        std::printf("update_sim_ms: %.3f\nupdate_sim_floor_ms: %.3f\n", UpdateSimMs(rack), UpdateSimFloorMs());
        const LoadTraffic load = FirmwareLoadTraffic(rack);
        std::printf("firmware_writes: %zu\nfirmware_bytes: %zu\n", load.Writes, load.Bytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_board_costs: %s\n", error.what());
        return 1;
    }
    return 0;
}
