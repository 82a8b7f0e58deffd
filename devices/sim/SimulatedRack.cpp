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
    if (fault.Garble)
        return {CallFault::FaultKind::GarbleData, 0, 0};
    return {CallFault::FaultKind::FailWithStatus, fault.Status, 0};
}

// The one SimulatedRack whose library is in use: the library's functions are plain functions.
SimulatedRack* active = nullptr;

std::uint32_t GetDevices() noexcept
{
    active->ReplugWrittenBoards();
    return qorvel_sim::Library().GetDevices();
}

std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    // A call the library refuses reaches no board, so it meets no standing fault.
    if (VendorReadSetup(request, value, index, length, buffer))
        active->ArmFault(device, {false, request, value, static_cast<std::uint32_t>(*length)});
    return qorvel_sim::Library().GenericVendorRead(device, request, value, index, length, buffer);
}

std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    if (VendorWriteSetup(request, value, index, length, data))
        active->ArmFault(device, {true, request, value, length});
    return qorvel_sim::Library().GenericVendorWrite(device, request, value, index, length, data);
}

} // namespace

void PlugBoards(const RackSetting& setting, BoardRack& boards, const sim::FirmwareImage& helper)
{
    const std::scoped_lock lock(boards.Mutex());
    boards.RemoveAll();
    for (const BoardSetting& board : setting.Boards)
        boards.Plug(board.Index, board.Kind->Recipe(helper, board.Part));
}

SimulatedRack::SimulatedRack(const RackSetting& setting)
{
    PlugBoards(setting, TheRack(), HelperFirmware());
    for (const BoardSetting& board : setting.Boards) {
        faults_[board.Index] = board.Faults;
        replugs_[board.Index] = board.Replug;
    }
}

void SimulatedRack::ArmFault(std::uint32_t device, const VendorRequest& call)
{
    if (device >= faults_.size())
        return;
    VendorRequest seen = call;
    seen.AfterHeaderWrite = headerWritten_[device];
    headerWritten_[device] = HeaderWrittenAfter(call, headerWritten_[device]);
    std::vector<StandingFault>& faults = faults_[device];
    const auto due = std::find_if(faults.begin(), faults.end(), [&](const StandingFault& fault) {
        return Hits(fault, seen) && fault.Times.value_or(1) > 0;
    });
    if (due == faults.end())
        return;
    if (due->Times)
        --*due->Times;
    BoardRack& boards = TheRack();
    const std::scoped_lock lock(boards.Mutex());
    boards.InjectFault(device, 1, CallFaultOf(*due));
}

void SimulatedRack::ReplugWrittenBoards()
{
    BoardRack& boards = TheRack();
    const std::scoped_lock lock(boards.Mutex());
    for (unsigned device = 0; device < kDeviceCount; ++device) {
        if (!replugs_[device] || !headerWritten_[device] || !boards.Occupied(device))
            continue;
        boards.Replug(device);
        headerWritten_[device] = false;
    }
}

void SimulatedRack::WriteEeproms(std::ostream& out)
{
    BoardRack& boards = TheRack();
    const std::scoped_lock lock(boards.Mutex());
    for (unsigned index = 0; index < BoardRack::kSlots; ++index) {
        if (!boards.Occupied(index))
            continue;
        out << std::dec << index << ':' << std::hex << std::uppercase << std::setfill('0');
        for (const std::uint8_t byte : boards.Eeprom(index))
            out << ' ' << std::setw(2) << unsigned{byte};
        out << '\n';
    }
}

DeviceLibrary SimulatedRack::Library()
{
    active = this;
    return {GetDevices, qorvel_sim::Library().QueryDeviceInfo, GenericVendorRead, GenericVendorWrite};
}

} // namespace rack
