// SPDX-License-Identifier: MIT
#include "SimLocation.h"

#include "DeviceStatus.h"
#include "SimDevices.h"
#include "TextOut.h"

#include <mutex>
#include <string>

namespace {

// Hands the present board at `device` to `use`, under the rack's lock.
template <typename Use>
std::uint32_t withBoard(std::uint32_t device, Use use)
{
    rack::BoardRack& rack = rack::theRack();
    const std::scoped_lock lock(rack.mutex());
    if (device >= rack::BoardRack::kSlots || !rack.occupied(device))
        return kStatusNotFound;
    if (!rack.present(device))
        return kStatusNoDevice;
    return use(rack.board(device));
}

} // namespace

std::uint32_t QorvelSimLocation(std::uint32_t device, char* buf, std::uint32_t size)
{
    if (!buf)
        return kStatusInvalidParam;
    return withBoard(
        device, [&](const sim::Board&) { return CopyTextOut("bus 0 port " + std::to_string(device + 1), buf, size); });
}

std::uint32_t QorvelSimVendorId(std::uint32_t device, std::uint32_t* vendorId)
{
    if (!vendorId)
        return kStatusInvalidParam;
    return withBoard(device, [&](const sim::Board& board) -> std::uint32_t {
        *vendorId = board.ids().vendorId;
        return kStatusSuccess;
    });
}
