// SPDX-License-Identifier: MIT
#include "SimulatedBench.h"

#include "BoardPresets.h"
#include "HelperFirmware.h"
#include "SimDevices.h"

#include <algorithm>
#include <iomanip>
#include <mutex>

namespace simdll {

namespace {

rack::BoardRecipe SpecOf(const BoardSetting& board, const sim::FirmwareImage& helper)
{
    namespace presets = rack::presets;
    switch (board.kind) {
    case BoardKind::Old: return presets::oldStyle(board.part);
    case BoardKind::New: return presets::newStyleNotReplugged(helper, board.part);
    case BoardKind::Corrupt: return presets::corruptErasedHeader(helper, board.part);
    case BoardKind::CorruptSilent: return presets::corruptSilentEeprom(helper, board.part);
    case BoardKind::CorruptZero: return presets::corruptZeroFirstByte(helper, board.part);
    case BoardKind::CorruptOther: return presets::corruptOtherIds(helper, 0x1234, board.part);
    case BoardKind::AlreadyNew: return presets::alreadyNew(board.part);
    case BoardKind::CorruptWiped: return presets::corruptWipedHeader(board.part);
    case BoardKind::Foreign: return presets::foreignDevice();
    case BoardKind::BareBlank: return presets::bareBlankEeprom();
    case BoardKind::BareForeign: return presets::bareForeignHeader(0x0925, 0x3881);
    case BoardKind::BareNoEeprom: return presets::bareNoEeprom();
    }
    return presets::oldStyle(board.part);
}

rack::CallFault CallFaultOf(const StandingFault& fault)
{
    if (fault.garble)
        return {rack::CallFault::Kind::GarbleData, 0, 0};
    return {rack::CallFault::Kind::FailWithStatus, fault.status, 0};
}

} // namespace

SimulatedBench::SimulatedBench(const BenchSetting& setting)
{
    rack::BoardRack& bench = rack::theRack();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    const std::scoped_lock lock(bench.mutex());
    bench.removeAll();
    for (const BoardSetting& board : setting.boards) {
        bench.plug(board.index, SpecOf(board, helper));
        faults_[board.index] = board.faults;
    }
}

void SimulatedBench::ArmFault(std::uint32_t device, const VendorRequest& call)
{
    if (device >= faults_.size())
        return;
    VendorRequest seen = call;
    seen.afterHeaderWrite = headerWritten_[device];
    headerWritten_[device] = HeaderWrittenAfter(call, headerWritten_[device]);
    std::vector<StandingFault>& faults = faults_[device];
    const auto due = std::find_if(faults.begin(), faults.end(), [&](const StandingFault& fault) {
        return Hits(fault, seen) && fault.times.value_or(1) > 0;
    });
    if (due == faults.end())
        return;
    if (due->times)
        --*due->times;
    rack::BoardRack& bench = rack::theRack();
    const std::scoped_lock lock(bench.mutex());
    bench.injectFault(device, 1, CallFaultOf(*due));
}

void SimulatedBench::WriteEeproms(std::ostream& out)
{
    rack::BoardRack& bench = rack::theRack();
    const std::scoped_lock lock(bench.mutex());
    for (unsigned index = 0; index < rack::BoardRack::kSlots; ++index) {
        if (!bench.occupied(index))
            continue;
        out << std::dec << index << ':' << std::hex << std::uppercase << std::setfill('0');
        for (const std::uint8_t byte : bench.eeprom(index))
            out << ' ' << std::setw(2) << unsigned{byte};
        out << '\n';
    }
}

} // namespace simdll
