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

BoardRack& theRack()
{
    static BoardRack instance;
    return instance;
}

} // namespace rack

namespace {

std::uint32_t statusOf(sim::TransferStatus status)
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
std::uint32_t reachability(rack::BoardRack& rack, std::uint32_t device)
{
    if (device >= rack::BoardRack::kSlots || !rack.occupied(device))
        return kStatusNotFound;
    return rack.present(device) ? kStatusSuccess : kStatusNoDevice;
}

// Applies the fault due on this call, if any; returns a status that ends the call at once.
std::uint32_t applyFault(rack::BoardRack& rack, std::uint32_t device, const std::optional<rack::CallFault>& fault,
                         rack::CallRecord& record)
{
    if (!fault)
        return kStatusSuccess;
    switch (fault->kind) {
    case rack::CallFault::Kind::FailWithStatus: record.note = "fault: fail"; return fault->status;
    case rack::CallFault::Kind::Unplug:
        record.note = "fault: unplugged";
        rack.unplug(device);
        return kStatusNoDevice;
    case rack::CallFault::Kind::StopAnswering:
        record.note = "fault: stopped answering";
        rack.board(device).stopAnswering();
        break;
    case rack::CallFault::Kind::ShortTransfer: record.note = "fault: short transfer"; break;
    case rack::CallFault::Kind::GarbleData: record.note = "fault: garbled"; break;
    }
    return kStatusSuccess;
}

struct VendorCall {
    std::uint32_t device;
    sim::SetupPacket setup;
    std::span<std::uint8_t> data;
};

// One vendor request with the call's fault applied; `record` gets the status and bytes moved.
std::uint32_t vendorTransfer(const VendorCall& call, rack::CallRecord& record)
{
    rack::BoardRack& rack = rack::theRack();
    if (const std::uint32_t status = reachability(rack, call.device); status != kStatusSuccess)
        return status;
    const std::optional<rack::CallFault> fault = rack.takeCall(call.device, !call.setup.isIn());
    if (const std::uint32_t status = applyFault(rack, call.device, fault, record); status != kStatusSuccess)
        return status;

    const bool shortened = fault && fault->kind == rack::CallFault::Kind::ShortTransfer;
    sim::SetupPacket setup = call.setup;
    if (shortened && !setup.isIn())
        setup.wLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(fault->bytes, setup.wLength));
    sim::ControlResult result;
    try {
        result = rack.transfer(call.device, setup, call.data);
    } catch (const sim::Unmodelled& unmodelled) {
        record.note = std::string("unmodelled: ") + unmodelled.what();
        std::fprintf(stderr, "simulated board %u: %s\n", call.device, unmodelled.what());
        return kStatusOther;
    }
    std::size_t moved = result.transferred;
    if (shortened && setup.isIn())
        moved = std::min<std::size_t>(moved, fault->bytes);
    if (fault && fault->kind == rack::CallFault::Kind::GarbleData && setup.isIn())
        std::for_each(call.data.begin(), call.data.begin() + static_cast<std::ptrdiff_t>(moved),
                      [](std::uint8_t& byte) { byte = static_cast<std::uint8_t>(~byte); });
    record.data.assign(call.data.begin(), call.data.begin() + static_cast<std::ptrdiff_t>(moved));
    const std::uint32_t status = statusOf(result.status);
    if (status == kStatusSuccess && !call.setup.isIn() && moved < call.setup.wLength)
        return kStatusShortWrite;
    return status;
}

rack::CallRecord recordOf(rack::LibraryCall kind, std::uint32_t device, std::uint32_t request, std::uint32_t value,
                          std::uint32_t index, std::uint32_t length)
{
    rack::CallRecord record;
    record.call = kind;
    record.device = device;
    record.request = request;
    record.value = value;
    record.index = index;
    record.length = length;
    return record;
}

// `length` has passed the checks of CallArguments.h, so it fits wLength.
sim::SetupPacket setupOf(std::uint8_t requestType, const VendorSetup& setup, std::uint32_t length)
{
    return {requestType, setup.request, setup.value, setup.index, static_cast<std::uint16_t>(length)};
}

std::uint32_t finish(rack::CallRecord& record, std::uint32_t status)
{
    record.status = status;
    rack::theRack().record(std::move(record));
    return status;
}

} // namespace

namespace qorvel_sim {
namespace {

std::uint32_t GetDevices() noexcept
{
    return ResultOr(std::uint32_t{0}, [] {
        rack::BoardRack& rack = rack::theRack();
        std::scoped_lock lock(rack.mutex());
        rack::CallRecord record = recordOf(rack::LibraryCall::GetDevices, 0, 0, 0, 0, 0);
        try {
            rack.runBoardsOffTheBus();
        } catch (const sim::Unmodelled& unmodelled) {
            record.note = std::string("unmodelled: ") + unmodelled.what();
            std::fprintf(stderr, "simulated board: %s\n", unmodelled.what());
        }
        record.result = rack.presentMask();
        const std::uint32_t mask = record.result;
        finish(record, kStatusSuccess);
        return mask;
    });
}

std::uint32_t QueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count, void*, void*,
                              void*) noexcept
{
    return StatusOf([&]() -> std::uint32_t {
        rack::BoardRack& rack = rack::theRack();
        std::scoped_lock lock(rack.mutex());
        rack::CallRecord record = recordOf(rack::LibraryCall::QueryDeviceInfo, device, 0, 0, 0, 0);
        if (!QueryArgumentsValid(productId, count))
            return finish(record, kStatusInvalidParam);
        if (const std::uint32_t status = reachability(rack, device); status != kStatusSuccess)
            return finish(record, status);
        if (const std::uint32_t status = applyFault(rack, device, rack.takeCall(device), record);
            status != kStatusSuccess)
            return finish(record, status);
        // The identity comes from the enumeration, so a board that stopped answering still has one.
        *productId = rack.board(device).ids().productId;
        record.result = *productId;
        return finish(record, kStatusSuccess);
    });
}

std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    return StatusOf([&]() -> std::uint32_t {
        rack::BoardRack& rack = rack::theRack();
        std::scoped_lock lock(rack.mutex());
        const std::uint32_t asked = length != nullptr && *length > 0 ? static_cast<std::uint32_t>(*length) : 0;
        rack::CallRecord record = recordOf(rack::LibraryCall::VendorRead, device, request, value, index, asked);
        const std::optional<VendorSetup> setup = VendorReadSetup(request, value, index, length, buffer);
        if (!setup)
            return finish(record, kStatusInvalidParam);
        const VendorCall call{device, setupOf(HELPER_REQTYPE_VENDOR_IN, *setup, asked), std::span(buffer, asked)};
        const std::uint32_t status = vendorTransfer(call, record);
        *length = static_cast<std::int32_t>(record.data.size());
        return finish(record, status);
    });
}

std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    return StatusOf([&]() -> std::uint32_t {
        rack::BoardRack& rack = rack::theRack();
        std::scoped_lock lock(rack.mutex());
        rack::CallRecord record = recordOf(rack::LibraryCall::VendorWrite, device, request, value, index, length);
        const std::optional<VendorSetup> setup = VendorWriteSetup(request, value, index, length, data);
        if (!setup)
            return finish(record, kStatusInvalidParam);
        // The simulator reads OUT data from a mutable span; the caller's bytes stay untouched.
        std::vector<std::uint8_t> copy(data, data + length);
        const VendorCall call{device, setupOf(HELPER_REQTYPE_VENDOR_OUT, *setup, length), copy};
        return finish(record, vendorTransfer(call, record));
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
    RackEvents() { rack::theRack().changes().Lower(); }
    bool WaitForChange(std::chrono::milliseconds timeout) override
    {
        return rack::theRack().changes().WaitForChange(timeout);
    }
};

} // namespace

std::unique_ptr<BoardEvents> qorvel_sim::StartBoardEvents()
{
    return std::make_unique<RackEvents>();
}
