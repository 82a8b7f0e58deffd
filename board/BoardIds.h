// SPDX-License-Identifier: MIT
// The USB identities a KV-4810 board can come up with, and the chip and protocol values the
// host code uses, under C++ names. The values themselves live in fx2/ (the chip's) and in
// helper_protocol.h (ours), which the helper firmware reads too.
#pragma once

#include "Fx2Registers.h"
#include "fx2_boot.h"
#include "helper_protocol.h"

#include <cstdint>

namespace board {

inline constexpr std::uint32_t kOldProductId = 0x5107;      // old-style KV-4810
inline constexpr std::uint32_t kNewProductId = 0xD107;      // new-style KV-4810
inline constexpr std::uint32_t kNewVendorId = 0x2E61;
inline constexpr std::uint32_t kDefaultProductId = FX2_DEFAULT_PRODUCT_ID;  // the bare FX2 controller
inline constexpr std::uint32_t kDefaultVendorId = FX2_DEFAULT_VENDOR_ID;

inline constexpr std::uint32_t kFirmwareLoadRequest = FX2_REQ_RAM;  // served by the controller itself
inline constexpr std::uint32_t kEepromRequest = HELPER_REQ_EEPROM;  // served by our firmware
inline constexpr std::uint32_t kCpucsAddress = fx2::reg::CPUCS;
inline constexpr std::uint8_t kCpucsHoldCore = fx2::reg::CPUCS_8051RES;
inline constexpr std::uint8_t kCpucsReleaseCore = 0;
inline constexpr std::uint32_t kUsbcsAddress = fx2::reg::USBCS;  // the controller byte of the probe
inline constexpr std::uint8_t kControllerByteEepromBit = HELPER_USBCS_EEPROM_BIT;
inline constexpr std::uint32_t kBootHeaderAddress = BOOT_HEADER_ADDR;
inline constexpr std::uint32_t kEepromProductIdAddress = BOOT_HEADER_ADDR + BOOT_PID_OFFSET;
inline constexpr std::uint8_t kBlankBootMarker = BOOT_MARKER_BLANK;

} // namespace board
