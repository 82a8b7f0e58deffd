// SPDX-License-Identifier: MIT
// The FX2's built-in "Default USB Device" that answers EP0 while USBCS.RENUM is 0 (fx2-notes
// §1, §4): standard requests with the identity of the last power-up and the manual's
// descriptors (DefaultDescriptors.h) for the speed the link runs at, the device qualifier and
// the other-speed configuration included. SET_INTERFACE selects one of the alternate settings
// 0-3 of interface 0 that the configuration lists, and GET_INTERFACE reports it.
#pragma once

#include "UsbTypes.h"

#include <cstdint>
#include <span>

namespace sim {

class DefaultDevice {
public:
    explicit DefaultDevice(const UsbIds& ids) : ids_(ids) {}

    // The link's speed, which chooses the descriptors; high speed unless told.
    void SetHighSpeed(bool highSpeed) { highSpeed_ = highSpeed; }

    // Vendor and class requests other than 0xA0 (which the chip serves before this) are
    // stalled: whether the chip passes them to a running 8051 while RENUM is 0 is undocumented
    // (fx2-notes §1), so we take the conservative reading.
    ControlResult Handle(const SetupPacket& setup, std::span<std::uint8_t> data);

private:
    ControlResult GetDescriptor(const SetupPacket& setup, std::span<std::uint8_t> data) const;

    UsbIds ids_;
    bool highSpeed_ = true;
    std::uint8_t configuration_ = 0;
    std::uint8_t alternateSetting_ = 0;
};

} // namespace sim
