// SPDX-License-Identifier: MIT
// The USB identities a KV-4810 board can come up with, and the protocol values the host code
// uses, under C++ names. The protocol values themselves live in helper_protocol.h, which the
// helper firmware and the simulator read too.
#pragma once

#include "helper_protocol.h"

#include <cstdint>

namespace board {

inline constexpr std::uint32_t kOldProductId = 0x5107;      // old-style KV-4810
inline constexpr std::uint32_t kNewProductId = 0xD107;      // new-style KV-4810
inline constexpr std::uint32_t kNewVendorId = 0x2E61;
inline constexpr std::uint32_t kDefaultProductId = 0x8613;  // the bare FX2 controller
inline constexpr std::uint32_t kDefaultVendorId = 0x04B4;

inline constexpr std::uint32_t kFirmwareLoadRequest = HELPER_REQ_RAM;  // served by the controller itself
inline constexpr std::uint32_t kEepromRequest = HELPER_REQ_EEPROM;     // served by our firmware
inline constexpr std::uint32_t kCpucsAddress = HELPER_CPUCS_ADDR;
inline constexpr std::uint8_t kCpucsHoldCore = HELPER_CPUCS_HOLD;
inline constexpr std::uint8_t kCpucsReleaseCore = HELPER_CPUCS_RUN;
inline constexpr std::uint32_t kUsbcsAddress = HELPER_USBCS_ADDR;  // the controller byte of the probe
inline constexpr std::uint8_t kControllerByteEepromBit = HELPER_USBCS_EEPROM_BIT;
inline constexpr std::uint32_t kBootHeaderAddress = BOOT_HEADER_ADDR;
inline constexpr std::uint32_t kEepromProductIdAddress = BOOT_HEADER_ADDR + BOOT_PID_OFFSET;
inline constexpr std::uint8_t kBlankBootMarker = BOOT_MARKER_BLANK;

} // namespace board
