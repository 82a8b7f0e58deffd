// SPDX-License-Identifier: MIT
// Two identities the simulator's tests write into boot headers. Any two will do: a board that
// comes up with one after the EEPROM was changed to the other shows when the chip reads it.
#pragma once

#include <cstdint>

namespace sim {

inline constexpr std::uint16_t kOldVendorId = 0x0547;
inline constexpr std::uint16_t kOldProductId = 0x5107;
inline constexpr std::uint16_t kNewVendorId = 0x2E61;
inline constexpr std::uint16_t kNewProductId = 0xD107;

} // namespace sim
