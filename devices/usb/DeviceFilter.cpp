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

const BoardIdentity* identityOf(std::uint16_t vendorId, std::uint16_t productId)
{
    const auto found = std::ranges::find_if(kBoardIdentities, [&](const BoardIdentity& identity) {
        return identity.productId == productId && identity.vendorId.value_or(vendorId) == vendorId;
    });
    return found == kBoardIdentities.end() ? nullptr : &*found;
}

} // namespace

std::span<const BoardIdentity> boardIdentities()
{
    return kBoardIdentities;
}

bool isBoardIdentity(std::uint16_t vendorId, std::uint16_t productId)
{
    return identityOf(vendorId, productId) != nullptr;
}

bool isOpenedIdentity(std::uint16_t vendorId, std::uint16_t productId)
{
    const BoardIdentity* identity = identityOf(vendorId, productId);
    return identity && identity->opened;
}

} // namespace qorvel_usb
