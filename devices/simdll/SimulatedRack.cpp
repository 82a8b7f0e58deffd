// SPDX-License-Identifier: MIT
#include "SimulatedRack.h"

#include "BoardPresets.h"
#include "HelperFirmware.h"
#include "SimDevices.h"

#include <algorithm>
#include <iomanip>
#include <mutex>

namespace simdll {

namespace {

rack::CallFault CallFaultOf(const StandingFault& fault)
{
    if (fault.garble)
        return {rack::CallFault::Kind::GarbleData, 0, 0};
    return {rack::CallFault::Kind::FailWithStatus, fault.status, 0};
}

} // namespace

SimulatedRack::SimulatedRack(const RackSetting& setting)
{
    rack::BoardRack& rack = rack::theRack();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    const std::scoped_lock lock(rack.mutex());
    rack.removeAll();
    for (const BoardSetting& board : setting.boards) {
        rack.plug(board.index, board.kind->recipe(helper, board.part));
        faults_[board.index] = board.faults;
    }
}

void SimulatedRack::ArmFault(std::uint32_t device, const VendorRequest& call)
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
    rack::BoardRack& rack = rack::theRack();
    const std::scoped_lock lock(rack.mutex());
    rack.injectFault(device, 1, CallFaultOf(*due));
}

void SimulatedRack::WriteEeproms(std::ostream& out)
{
    rack::BoardRack& rack = rack::theRack();
    const std::scoped_lock lock(rack.mutex());
    for (unsigned index = 0; index < rack::BoardRack::kSlots; ++index) {
        if (!rack.occupied(index))
            continue;
        out << std::dec << index << ':' << std::hex << std::uppercase << std::setfill('0');
        for (const std::uint8_t byte : rack.eeprom(index))
            out << ' ' << std::setw(2) << unsigned{byte};
        out << '\n';
    }
}

} // namespace simdll
