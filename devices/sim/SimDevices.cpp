// SPDX-License-Identifier: MIT
#include "SimDevices.h"

#include "CallArguments.h"
#include "Core8051.h"
#include "DeviceStatus.h"
#include "ExceptionBarrier.h"
#include "helper_protocol.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace rack {

BoardRack& TheRack()
{
    static BoardRack instance;
    return instance;
}

} // namespace rack

namespace {

std::uint32_t StatusOf(sim::TransferStatus status)
{
    switch (status) {
    case sim::TransferStatus::Ok: return kStatusSuccess;
    case sim::TransferStatus::Stall: return kStatusPipe;
    case sim::TransferStatus::Timeout: return kStatusTimeout;
    case sim::TransferStatus::NoDevice: return kStatusNoDevice;
    case sim::TransferStatus::Overflow: return kStatusOverflow;
    }
    return kStatusOther;
}

// Index checks shared by the calls that address one board.
std::uint32_t Reachability(rack::BoardRack& rack, std::uint32_t device)
{
    if (device >= rack::BoardRack::kSlots || !rack.Occupied(device))
        return kStatusNotFound;
    return rack.Present(device) ? kStatusSuccess : kStatusNoDevice;
}

// Applies the fault due on this call, if any; returns a status that ends the call at once.
std::uint32_t ApplyFault(rack::BoardRack& rack, std::uint32_t device, const std::optional<rack::CallFault>& fault,
                         rack::CallRecord& record)
{
    if (!fault)
        return kStatusSuccess;
    switch (fault->Kind) {
    case rack::CallFault::FaultKind::FailWithStatus: record.Note = "fault: fail"; return fault->Status;
    case rack::CallFault::FaultKind::Unplug:
        record.Note = "fault: unplugged";
        rack.Unplug(device);
        return kStatusNoDevice;
    case rack::CallFault::FaultKind::StopAnswering:
        record.Note = "fault: stopped answering";
        rack.Board(device).StopAnswering();
        break;
    case rack::CallFault::FaultKind::ShortTransfer: record.Note = "fault: short transfer"; break;
    case rack::CallFault::FaultKind::GarbleData: record.Note = "fault: garbled"; break;
    }
    return kStatusSuccess;
}

struct VendorCall {
    std::uint32_t Device;
    sim::SetupPacket Setup;
    std::span<std::uint8_t> Data;
};

// One vendor request with the call's fault applied; `record` gets the status and bytes moved.
std::uint32_t VendorTransfer(const VendorCall& call, rack::CallRecord& record)
{
    rack::BoardRack& rack = rack::TheRack();
    if (const std::uint32_t status = Reachability(rack, call.Device); status != kStatusSuccess)
        return status;
    const std::optional<rack::CallFault> fault = rack.TakeCall(call.Device, !call.Setup.IsIn());
    if (const std::uint32_t status = ApplyFault(rack, call.Device, fault, record); status != kStatusSuccess)
        return status;

    const bool shortened = fault && fault->Kind == rack::CallFault::FaultKind::ShortTransfer;
    sim::SetupPacket setup = call.Setup;
    if (shortened && !setup.IsIn())
        setup.wLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(fault->Bytes, setup.wLength));
    sim::ControlResult result;
    try {
        result = rack.Transfer(call.Device, setup, call.Data);
    } catch (const sim::Unmodelled& unmodelled) {
        record.Note = std::string("unmodelled: ") + unmodelled.what();
        std::fprintf(stderr, "simulated board %u: %s\n", call.Device, unmodelled.what());
        return kStatusOther;
    }
    std::size_t moved = result.Transferred;
    if (shortened && setup.IsIn())
        moved = std::min<std::size_t>(moved, fault->Bytes);
    if (fault && fault->Kind == rack::CallFault::FaultKind::GarbleData && setup.IsIn())
        std::for_each(call.Data.begin(), call.Data.begin() + static_cast<std::ptrdiff_t>(moved),
                      [](std::uint8_t& byte) { byte = static_cast<std::uint8_t>(~byte); });
    record.Data.assign(call.Data.begin(), call.Data.begin() + static_cast<std::ptrdiff_t>(moved));
    const std::uint32_t status = StatusOf(result.Status);
    if (status == kStatusSuccess && !call.Setup.IsIn() && moved < call.Setup.wLength)
        return kStatusShortWrite;
    return status;
}

rack::CallRecord RecordOf(rack::LibraryCall kind, std::uint32_t device, std::uint32_t request, std::uint32_t value,
                          std::uint32_t index, std::uint32_t length)
{
    rack::CallRecord record;
    record.Call = kind;
    record.Device = device;
    record.Request = request;
    record.Value = value;
    record.Index = index;
    record.Length = length;
    return record;
}

// `length` has passed the checks of CallArguments.h, so it fits wLength.
sim::SetupPacket SetupOf(std::uint8_t requestType, const VendorSetup& setup, std::uint32_t length)
{
    return {requestType, setup.Request, setup.Value, setup.Index, static_cast<std::uint16_t>(length)};
}

std::uint32_t Finish(rack::CallRecord& record, std::uint32_t status)
{
    record.Status = status;
    rack::TheRack().Record(std::move(record));
    return status;
}

} // namespace

namespace qorvel_sim {
namespace {

std::uint32_t GetDevices() noexcept
{
    return ResultOr(std::uint32_t{0}, [] {
        rack::BoardRack& rack = rack::TheRack();
        std::scoped_lock lock(rack.Mutex());
        rack::CallRecord record = RecordOf(rack::LibraryCall::GetDevices, 0, 0, 0, 0, 0);
        try {
            rack.RunBoardsOffTheBus();
        } catch (const sim::Unmodelled& unmodelled) {
            record.Note = std::string("unmodelled: ") + unmodelled.what();
            std::fprintf(stderr, "simulated board: %s\n", unmodelled.what());
        }
        record.Result = rack.PresentMask();
        const std::uint32_t mask = record.Result;
        Finish(record, kStatusSuccess);
        return mask;
    });
}

std::uint32_t QueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count, void*, void*,
                              void*) noexcept
{
    return StatusOf([&]() -> std::uint32_t {
        rack::BoardRack& rack = rack::TheRack();
        std::scoped_lock lock(rack.Mutex());
        rack::CallRecord record = RecordOf(rack::LibraryCall::QueryDeviceInfo, device, 0, 0, 0, 0);
        if (!QueryArgumentsValid(productId, count))
            return Finish(record, kStatusInvalidParam);
        if (const std::uint32_t status = Reachability(rack, device); status != kStatusSuccess)
            return Finish(record, status);
        if (const std::uint32_t status = ApplyFault(rack, device, rack.TakeCall(device), record);
            status != kStatusSuccess)
            return Finish(record, status);
        // The identity comes from the enumeration, so a board that stopped answering still has one.
        *productId = rack.Board(device).Ids().ProductId;
        record.Result = *productId;
        return Finish(record, kStatusSuccess);
    });
}

std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    return StatusOf([&]() -> std::uint32_t {
        rack::BoardRack& rack = rack::TheRack();
        std::scoped_lock lock(rack.Mutex());
        const std::uint32_t asked = length != nullptr && *length > 0 ? static_cast<std::uint32_t>(*length) : 0;
        rack::CallRecord record = RecordOf(rack::LibraryCall::VendorRead, device, request, value, index, asked);
        const std::optional<VendorSetup> setup = VendorReadSetup(request, value, index, length, buffer);
        if (!setup)
            return Finish(record, kStatusInvalidParam);
        const VendorCall call{device, SetupOf(HELPER_REQTYPE_VENDOR_IN, *setup, asked), std::span(buffer, asked)};
        const std::uint32_t status = VendorTransfer(call, record);
        *length = static_cast<std::int32_t>(record.Data.size());
        return Finish(record, status);
    });
}

std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    return StatusOf([&]() -> std::uint32_t {
        rack::BoardRack& rack = rack::TheRack();
        std::scoped_lock lock(rack.Mutex());
        rack::CallRecord record = RecordOf(rack::LibraryCall::VendorWrite, device, request, value, index, length);
        const std::optional<VendorSetup> setup = VendorWriteSetup(request, value, index, length, data);
        if (!setup)
            return Finish(record, kStatusInvalidParam);
        // The simulator reads OUT data from a mutable span; the caller's bytes stay untouched.
        std::vector<std::uint8_t> copy(data, data + length);
        const VendorCall call{device, SetupOf(HELPER_REQTYPE_VENDOR_OUT, *setup, length), copy};
        return Finish(record, VendorTransfer(call, record));
    });
}

} // namespace

DeviceLibrary Library()
{
    return {GetDevices, QueryDeviceInfo, GenericVendorRead, GenericVendorWrite};
}

} // namespace qorvel_sim

namespace {

class RackEvents : public BoardEvents {
public:
    RackEvents() { rack::TheRack().Changes().Lower(); }
    bool WaitForChange(std::chrono::milliseconds timeout) override
    {
        return rack::TheRack().Changes().WaitForChange(timeout);
    }
};

} // namespace

std::unique_ptr<BoardEvents> qorvel_sim::StartBoardEvents()
{
    return std::make_unique<RackEvents>();
}
