// SPDX-License-Identifier: MIT
#include "SimBackend.h"

#include <mutex>
#include <string>

namespace qorvel_sim {

namespace {

// Hands the present board at `device` to `use`, under the rack's lock.
template <typename Use>
std::uint32_t WithBoard(std::uint32_t device, Use use)
{
    rack::BoardRack& rack = rack::TheRack();
    const std::scoped_lock lock(rack.Mutex());
    if (device >= rack::BoardRack::kSlots || !rack.Occupied(device))
        return kStatusNotFound;
    if (!rack.Present(device))
        return kStatusNoDevice;
    use(rack.Board(device));
    return kStatusSuccess;
}

} // namespace

std::uint32_t SimBackend::Location(std::uint32_t device, std::string& location) const
{
    return WithBoard(device, [&](const sim::Board&) { location = "bus 0 port " + std::to_string(device + 1); });
}

std::uint32_t SimBackend::VendorId(std::uint32_t device, std::uint32_t& vendorId) const
{
    return WithBoard(device, [&](const sim::Board& board) { vendorId = board.Ids().VendorId; });
}

} // namespace qorvel_sim
