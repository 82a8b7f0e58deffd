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
void plugEverySlot(rack::BoardRack& rack, const sim::FirmwareImage& helper)
{
    const rack::BoardRecipe kinds[] = {
        rack::presets::oldStyle(),
        rack::presets::oldStyleWithHelper(helper),
        rack::presets::newStyleNotReplugged(helper),
        rack::presets::corruptErasedHeader(helper),
        rack::presets::corruptZeroFirstByte(helper),
        rack::presets::corruptOtherIds(helper),
    };
    for (unsigned slot = 0; slot < rack::BoardRack::kSlots; ++slot)
        rack.plug(slot, kinds[slot % std::size(kinds)]);
}

// The device buttons as the window shows them, in its scroll box.
QList<QPushButton*> deviceButtons(const TForm1& window)
{
    return window.DeviceScroll->widget()->findChildren<QPushButton*>();
}

void expectButtons(const TForm1& window, qsizetype count)
{
    if (deviceButtons(window).size() != count)
        throw std::runtime_error("the window lists " + std::to_string(deviceButtons(window).size()) + " boards, not " +
                                 std::to_string(count));
}

double scanUnchangedMs(TForm1& window)
{
    const QPushButton* first = deviceButtons(window).at(0);
    const double ms = bench::median(bench::cpuSamples(kScanRuns, [&] { window.ScanTimeTimer(); }));
    if (deviceButtons(window).at(0) != first)
        throw std::runtime_error("an unchanged scan rebuilt the list");
    return ms;
}

// Each scan finds the last slot's board of another class than the scan before, so that it
// rebuilds every button, as after a board came or went; the plug itself is not timed.
double scanRebuildMs(TForm1& window, rack::BoardRack& boards, const sim::FirmwareImage& helper)
{
    constexpr unsigned kChangingSlot = rack::BoardRack::kSlots - 1;
    std::vector<double> samples;
    for (int run = 0; run <= kScanRuns; ++run) {
        boards.plug(kChangingSlot, run % 2 ? rack::presets::oldStyle() : rack::presets::newStyleNotReplugged(helper));
        const double start = bench::processCpuMs();
        window.ScanTimeTimer();
        // The layout and the paint that the new buttons ask for, but no timer.
        QCoreApplication::sendPostedEvents();
        // The first run warms up, as bench::cpuSamples does.
        if (run > 0)
            samples.push_back(bench::processCpuMs() - start);
    }
    expectButtons(window, rack::BoardRack::kSlots);
    return bench::median(samples);
}

double updateOverheadMs(rack::BoardRack& rack)
{
    std::vector<double> samples;
    for (int run = 0; run < kUpdateRuns; ++run) {
        rack.plug(kUpdatedSlot, rack::presets::oldStyle());
        const double start = bench::wallMs();
        const UpdateResult result = UpdateID(kUpdatedSlot);
        samples.push_back(bench::wallMs() - start - kUpdatePausesMs);
        if (!result.succeeded())
            throw std::runtime_error("the update failed at stage " + std::to_string(result.stageNumber()));
    }
    return bench::median(samples);
}

// Simulated time of one update of an old-style board, from the hold write to the end of the
// read-back, with the bus timing the simulator models. The bench runs its host gap before
// every transfer; UpdateID pauses only before the header write and the read-back and sends
// every other transfer as soon as the one before has ended, so the gaps that stand for no
// pause (the one before the hold write included) are taken out again.
double updateSimMs(rack::BoardRack& rack)
{
    constexpr std::size_t kPausedTransfers = 2;
    rack.plug(kUpdatedSlot, rack::presets::oldStyle());
    rack.clearLog();
    const sim::SimTime start = rack.board(kUpdatedSlot).now();
    const UpdateResult result = UpdateID(kUpdatedSlot);
    const sim::SimTime end = rack.board(kUpdatedSlot).now();
    if (!result.succeeded())
        throw std::runtime_error("the update failed at stage " + std::to_string(result.stageNumber()));
    const auto transfers =
        static_cast<std::size_t>(std::count_if(rack.log().begin(), rack.log().end(), [](const rack::CallRecord& call) {
            return call.call == rack::LibraryCall::VendorRead || call.call == rack::LibraryCall::VendorWrite;
        }));
    const sim::SimDuration idle = rack::BoardRack::kDefaultHostGap * (transfers - kPausedTransfers);
    return std::chrono::duration<double, std::milli>(end - start - idle).count();
}

// What no update can go below: the pauses UpdateID makes and one EEPROM write cycle.
double updateSimFloorMs()
{
    return kUpdatePausesMs + std::chrono::duration<double, std::milli>(sim::Eeprom24::kWriteCycle).count();
}

struct LoadTraffic {
    std::size_t writes = 0;
    std::size_t bytes = 0;
};

LoadTraffic firmwareLoadTraffic(rack::BoardRack& rack)
{
    rack.plug(kUpdatedSlot, rack::presets::oldStyle());
    rack.clearLog();
    if (LoadVendAx(kUpdatedSlot) != 0)
        throw std::runtime_error("the firmware load failed");
    LoadTraffic traffic;
    for (const rack::CallRecord& call : rack.log()) {
        if (call.call != rack::LibraryCall::VendorWrite)
            continue;
        ++traffic.writes;
        traffic.bytes += call.length;
    }
    return traffic;
}

void measureWindow(const Program& program, rack::BoardRack& rack, const sim::FirmwareImage& helper)
{
    plugEverySlot(rack, helper);
    TForm1 window(program);
    window.show();
    QCoreApplication::sendPostedEvents();
    expectButtons(window, rack::BoardRack::kSlots);
    // The bench's default gap before each transfer stands for the pauses of an update; with
    // it, every scan would simulate about a second of firmware idling. A scan sends its
    // requests back to back, so here each waits one microframe.
    std::printf("scan_unchanged_ms_with_update_gaps: %.3f\n", scanUnchangedMs(window));
    rack.setHostGap(sim::Board::kCoreTransferTime);
    std::printf("scan_unchanged_ms: %.3f\n", scanUnchangedMs(window));
    std::printf("scan_rebuild_ms: %.3f\n", scanRebuildMs(window, rack, helper));
    rack.setHostGap(rack::BoardRack::kDefaultHostGap);
}

} // namespace

int main(int argc, char* argv[])
{
    const Program program =
        BuildProgram({.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_sim::SimBackend>()});
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    rack::BoardRack& rack = rack::theRack();
    // The costs are counted from the record of calls.
    rack.recordCalls(true);
    try {
        measureWindow(program, rack, rack::HelperFirmware());
        rack.removeAll();
        std::printf("update_overhead_ms: %.3f\n", updateOverheadMs(rack));
        std::printf("update_sim_ms: %.3f\nupdate_sim_floor_ms: %.3f\n", updateSimMs(rack), updateSimFloorMs());
        const LoadTraffic load = firmwareLoadTraffic(rack);
        std::printf("firmware_writes: %zu\nfirmware_bytes: %zu\n", load.writes, load.bytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_board_costs: %s\n", error.what());
        return 1;
    }
    return 0;
}
