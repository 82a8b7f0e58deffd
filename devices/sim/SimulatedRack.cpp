// SPDX-License-Identifier: MIT
#include "SimulatedRack.h"

#include "BoardPresets.h"
#include "CallArguments.h"
#include "HelperFirmware.h"
#include "SimDevices.h"

#include <algorithm>
#include <iomanip>
#include <mutex>

namespace rack {

namespace {

CallFault CallFaultOf(const StandingFault& fault)
{
    if (fault.garble)
        return {CallFault::Kind::GarbleData, 0, 0};
    return {CallFault::Kind::FailWithStatus, fault.status, 0};
}

// The one SimulatedRack whose library is in use: the library's functions are plain functions.
SimulatedRack* active = nullptr;

std::uint32_t getDevices() noexcept
{
    active->ReplugWrittenBoards();
    return qorvel_sim::Library().getDevices();
}

std::uint32_t genericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    // A call the library refuses reaches no board, so it meets no standing fault.
    if (VendorReadSetup(request, value, index, length, buffer))
        active->ArmFault(device, {false, request, value, static_cast<std::uint32_t>(*length)});
    return qorvel_sim::Library().genericVendorRead(device, request, value, index, length, buffer);
}

std::uint32_t genericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    if (VendorWriteSetup(request, value, index, length, data))
        active->ArmFault(device, {true, request, value, length});
    return qorvel_sim::Library().genericVendorWrite(device, request, value, index, length, data);
}

} // namespace

void PlugBoards(const RackSetting& setting, BoardRack& boards, const sim::FirmwareImage& helper)
{
    const std::scoped_lock lock(boards.mutex());
    boards.removeAll();
    for (const BoardSetting& board : setting.boards)
        boards.plug(board.index, board.kind->recipe(helper, board.part));
}

SimulatedRack::SimulatedRack(const RackSetting& setting)
{
    PlugBoards(setting, theRack(), HelperFirmware());
    for (const BoardSetting& board : setting.boards) {
        faults_[board.index] = board.faults;
        replugs_[board.index] = board.replug;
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
    BoardRack& boards = theRack();
    const std::scoped_lock lock(boards.mutex());
    boards.injectFault(device, 1, CallFaultOf(*due));
}

void SimulatedRack::ReplugWrittenBoards()
{
    BoardRack& boards = theRack();
    const std::scoped_lock lock(boards.mutex());
    for (unsigned device = 0; device < kDeviceCount; ++device) {
        if (!replugs_[device] || !headerWritten_[device] || !boards.occupied(device))
            continue;
        boards.replug(device);
        headerWritten_[device] = false;
    }
}

void SimulatedRack::WriteEeproms(std::ostream& out)
{
    BoardRack& boards = theRack();
    const std::scoped_lock lock(boards.mutex());
    for (unsigned index = 0; index < BoardRack::kSlots; ++index) {
        if (!boards.occupied(index))
            continue;
        out << std::dec << index << ':' << std::hex << std::uppercase << std::setfill('0');
        for (const std::uint8_t byte : boards.eeprom(index))
            out << ' ' << std::setw(2) << unsigned{byte};
        out << '\n';
    }
}

DeviceLibrary SimulatedRack::Library()
{
    active = this;
    return {getDevices, qorvel_sim::Library().queryDeviceInfo, genericVendorRead, genericVendorWrite};
}

} // namespace rack
