// SPDX-License-Identifier: MIT
// Two identities the simulator's tests write into boot headers, made up for them. Any two will
// do: a board that comes up with one after the EEPROM was changed to the other shows when the
// chip reads it. No two of their bytes are alike, so that a byte read from the wrong place shows
// too.
#pragma once

#include "BootRom.h"
#include "UsbTypes.h"

#include <cstdint>
#include <vector>

namespace sim {

inline constexpr UsbIds kTestIds{0x1A2B, 0x3C4D, 0x5E6F};
inline constexpr UsbIds kOtherTestIds{0x7A8B, 0x9CAD, 0xBECF};

// The boot header that makes a board come up with `ids`.
inline std::vector<std::uint8_t> BootHeaderFor(const UsbIds& ids)
{
    return BootHeader(ids.VendorId, ids.ProductId, ids.DeviceId);
}

} // namespace sim
