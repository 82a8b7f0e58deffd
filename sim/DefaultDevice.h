// SPDX-License-Identifier: MIT
// The FX2's built-in "Default USB Device" that answers EP0 while USBCS.RENUM is 0 (fx2-notes
// §1, §4): standard requests with the identity of the last power-up. Its descriptors are
// reduced to one configuration with one interface without endpoints; of the chip's table only
// the number of alternate settings of interface 0 is kept: 0-3 (FX2 TRM Appendix A), which
// SET_INTERFACE selects and GET_INTERFACE reports.
#pragma once

#include "UsbTypes.h"

#include <cstdint>
#include <span>

namespace sim {

class DefaultDevice {
public:
    explicit DefaultDevice(const UsbIds& ids) : ids_(ids) {}

    // Vendor and class requests other than 0xA0 (which the chip serves before this) are
    // stalled: whether the chip passes them to a running 8051 while RENUM is 0 is undocumented
    // (fx2-notes §1), so we take the conservative reading.
    ControlResult handle(const SetupPacket& setup, std::span<std::uint8_t> data);

private:
    ControlResult getDescriptor(const SetupPacket& setup, std::span<std::uint8_t> data) const;

    static constexpr std::uint16_t kAlternateSettings = 4;

    UsbIds ids_;
    std::uint8_t configuration_ = 0;
    std::uint8_t alternateSetting_ = 0;
};

} // namespace sim
