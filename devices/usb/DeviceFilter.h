// SPDX-License-Identifier: MIT
// Which USB identities the library treats as KV-4810 boards. Nothing else on the bus is
// ever opened or sent a request.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qorvel_usb {

struct BoardIdentity {
    std::optional<std::uint16_t> vendorId;  // empty: any vendor
    std::uint16_t productId;
};

// Every identity a board can come up with, in one place.
std::span<const BoardIdentity> boardIdentities();

bool isBoardIdentity(std::uint16_t vendorId, std::uint16_t productId);

} // namespace qorvel_usb
