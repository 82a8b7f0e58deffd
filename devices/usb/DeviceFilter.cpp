// SPDX-License-Identifier: MIT
#include "DeviceFilter.h"

#include "BoardIds.h"

#include <algorithm>
#include <array>

namespace qorvel_usb {

namespace {

// The old-style board's vendor ID is not known, so its product ID alone identifies it.
constexpr std::array kBoardIdentities{
    // bare FX2 controller (EEPROM empty or unreadable)
    BoardIdentity{FX2_DEFAULT_VENDOR_ID, FX2_DEFAULT_PRODUCT_ID, true},
    BoardIdentity{board::kNewVendorId, board::kNewProductId, false}, // new-style
    BoardIdentity{std::nullopt, board::kOldProductId, true},         // old-style
};

const BoardIdentity* IdentityOf(std::uint16_t vendorId, std::uint16_t productId)
{
    const auto found = std::ranges::find_if(kBoardIdentities, [&](const BoardIdentity& identity) {
        return identity.ProductId == productId && identity.VendorId.value_or(vendorId) == vendorId;
    });
    return found == kBoardIdentities.end() ? nullptr : &*found;
}

} // namespace

std::span<const BoardIdentity> BoardIdentities()
{
    return kBoardIdentities;
}

bool IsBoardIdentity(std::uint16_t vendorId, std::uint16_t productId)
{
    return IdentityOf(vendorId, productId) != nullptr;
}

bool IsOpenedIdentity(std::uint16_t vendorId, std::uint16_t productId)
{
    const BoardIdentity* identity = IdentityOf(vendorId, productId);
    return identity && identity->Opened;
}

} // namespace qorvel_usb
