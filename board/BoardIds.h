// SPDX-License-Identifier: MIT
// The USB identities a KV-4810 board can come up with, and the requests used to probe it.
#pragma once

#include <cstdint>

namespace board {

inline constexpr std::uint32_t kOldProductId = 0x5107;      // old-style KV-4810
inline constexpr std::uint32_t kNewProductId = 0xD107;      // new-style KV-4810
inline constexpr std::uint32_t kNewVendorId = 0x2E61;
inline constexpr std::uint32_t kDefaultProductId = 0x8613;  // the bare FX2 controller
inline constexpr std::uint32_t kDefaultVendorId = 0x04B4;

inline constexpr std::uint32_t kFirmwareLoadRequest = 0xA0;  // served by the controller itself
inline constexpr std::uint32_t kEepromRequest = 0xA2;        // served by our firmware
inline constexpr std::uint32_t kCpucsAddress = 0xE600;       // bit 0 holds the 8051 in reset
inline constexpr std::uint32_t kUsbcsAddress = 0xE680;       // the controller byte of the probe
inline constexpr std::uint8_t kControllerByteEepromBit = 0x40;
inline constexpr std::uint32_t kEepromProductIdAddress = 3;  // bytes 3..4 of the boot header

} // namespace board
