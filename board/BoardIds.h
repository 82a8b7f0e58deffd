// SPDX-License-Identifier: MIT
// The USB identities a KV-4810 board can come up with, and two values the host code adds to the
// chip's facts. The facts themselves live in fx2/ (the chip's) and in helper_protocol.h (ours),
// which the helper firmware reads too; the host code uses them by their own names.
#pragma once

#include "Fx2Registers.h"
#include "fx2_boot.h"
#include "helper_protocol.h"

#include <cstdint>

namespace board {

inline constexpr std::uint32_t kOldProductId = 0x5107; // old-style KV-4810
inline constexpr std::uint32_t kNewProductId = 0xD107; // new-style KV-4810
inline constexpr std::uint32_t kNewVendorId = 0x2E61;

inline constexpr std::uint8_t kCpucsReleaseCore = 0;
inline constexpr std::uint32_t kEepromProductIdAddress = BOOT_HEADER_ADDR + BOOT_PID_OFFSET;

} // namespace board
