// SPDX-License-Identifier: MIT
// What the FX2 boot ROM does at power-up (fx2-notes §4): probe for a one-byte-address EEPROM
// at 0x50, then a two-byte-address one at 0x51, read the 8-byte header and take the USB
// identity from a C0 header, or come up as the bare controller.
#pragma once

#include "I2cTarget.h"
#include "SimTime.h"
#include "UsbTypes.h"
#include "fx2_boot.h"

#include <cstdint>
#include <vector>

namespace sim {

// The Default USB Device's identity; its device ID depends on the silicon revision
// (the value, from one kit's lsusb output, is UNCONFIRMED for other revisions).
inline constexpr UsbIds kDefaultIds{FX2_DEFAULT_VENDOR_ID, FX2_DEFAULT_PRODUCT_ID, FX2_DEFAULT_DEVICE_RELEASE};

// The boot header C0 VIDL VIDH PIDL PIDH DIDL DIDH 00, which makes the board enumerate with
// these IDs.
std::vector<std::uint8_t> BootHeader(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t deviceId = 0);

struct BootOutcome {
    UsbIds Ids;
    // I2CS ID1:ID0 as the boot ROM leaves them. Encoding taken as 00 none, 01 one-byte part,
    // 10 two-byte part: fx2lib reads ID1 as "two-byte EEPROM"; the rest is UNCONFIRMED.
    std::uint8_t I2csIdBits = 0;
    SimTime Finished;
};

// `bus` is null on a board without any I2C device. A C2 (firmware) header throws
// sim::Unmodelled: such loads are not modelled.
BootOutcome RunBootRom(I2cTarget* bus, SimTime now);

} // namespace sim
