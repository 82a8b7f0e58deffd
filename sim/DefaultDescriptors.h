// SPDX-License-Identifier: MIT
// The descriptors of the FX2's built-in Default USB Device, as the manual's tables give them
// (FX2 TRM Appendix A at full speed, Appendix B at high speed; fx2-notes §4 says which tables
// were read): the device, its device qualifier, and its one configuration, whose interface 0
// has alternate settings 0 (no endpoints) to 3 (six endpoints each: EP1 OUT and IN, EP2 OUT,
// EP4 OUT, EP6 IN, EP8 IN), 171 bytes in all. The other-speed configuration is the
// configuration of the other speed under its own descriptor type.
#pragma once

#include "UsbTypes.h"

#include <cstdint>
#include <vector>

namespace sim {

inline constexpr std::uint8_t kDefaultAlternateSettings = 4;

std::vector<std::uint8_t> DefaultDeviceDescriptor(const UsbIds& ids);
std::vector<std::uint8_t> DefaultDeviceQualifier();
// `descriptorType`: USB_DT_CONFIGURATION or USB_DT_OTHER_SPEED_CONFIG.
std::vector<std::uint8_t> DefaultConfiguration(bool highSpeed, std::uint8_t descriptorType);

} // namespace sim
