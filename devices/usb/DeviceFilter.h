// SPDX-License-Identifier: MIT
// Which USB identities the library treats as KV-4810 boards, and which of them it opens.
// Nothing else on the bus is ever opened or sent a request.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qorvel_usb {

struct BoardIdentity {
    std::optional<std::uint16_t> VendorId; // empty: any vendor
    std::uint16_t ProductId;
    // Whether the program sends requests to boards of this identity; the udev rule opens
    // exactly these to users. A new-style board is listed, its product ID read from sysfs,
    // but the scan leaves it out before any request.
    bool Opened;
};

// Every identity a board can come up with, in one place.
std::span<const BoardIdentity> BoardIdentities();

bool IsBoardIdentity(std::uint16_t vendorId, std::uint16_t productId);
// A board identity that the program sends requests to.
bool IsOpenedIdentity(std::uint16_t vendorId, std::uint16_t productId);

} // namespace qorvel_usb
