// SPDX-License-Identifier: MIT
#include "DefaultDevice.h"

#include "DefaultDescriptors.h"

#include "usb_ch9.h"

#include <algorithm>
#include <array>

namespace sim {

namespace {

std::uint8_t Low(std::uint16_t value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t High(std::uint16_t value)
{
    return static_cast<std::uint8_t>(value >> 8);
}

ControlResult Reply(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> data, std::uint16_t wLength)
{
    const std::size_t count = std::min<std::size_t>(bytes.size(), wLength);
    std::copy_n(bytes.begin(), count, data.begin());
    return {TransferStatus::Ok, count};
}

constexpr ControlResult kStall{TransferStatus::Stall, 0};
constexpr ControlResult kNoData{TransferStatus::Ok, 0};

} // namespace

ControlResult DefaultDevice::Handle(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    if (!setup.IsStandard())
        return kStall;
    switch (setup.bRequest) {
    case USB_REQ_GET_STATUS: {
        const std::array<std::uint8_t, 2> status{0, 0};
        return Reply(status, data, setup.wLength);
    }
    case USB_REQ_CLEAR_FEATURE:
    case USB_REQ_SET_FEATURE: return kNoData;
    case USB_REQ_SET_INTERFACE:
        if (setup.wValue >= kDefaultAlternateSettings || setup.wIndex != 0)
            return kStall;
        alternateSetting_ = Low(setup.wValue);
        return kNoData;
    case USB_REQ_GET_DESCRIPTOR: return GetDescriptor(setup, data);
    case USB_REQ_GET_CONFIGURATION: {
        const std::array<std::uint8_t, 1> value{configuration_};
        return Reply(value, data, setup.wLength);
    }
    case USB_REQ_SET_CONFIGURATION:
        if (setup.wValue > 1)
            return kStall;
        configuration_ = Low(setup.wValue);
        return kNoData;
    case USB_REQ_GET_INTERFACE: {
        const std::array<std::uint8_t, 1> alternate{alternateSetting_};
        return Reply(alternate, data, setup.wLength);
    }
    default: return kStall;
    }
}

ControlResult DefaultDevice::GetDescriptor(const SetupPacket& setup, std::span<std::uint8_t> data) const
{
    switch (High(setup.wValue)) {
    case USB_DT_DEVICE: return Reply(DefaultDeviceDescriptor(ids_), data, setup.wLength);
    case USB_DT_DEVICE_QUALIFIER: return Reply(DefaultDeviceQualifier(), data, setup.wLength);
    case USB_DT_CONFIGURATION:
        return Reply(DefaultConfiguration(highSpeed_, USB_DT_CONFIGURATION), data, setup.wLength);
    case USB_DT_OTHER_SPEED_CONFIG:
        return Reply(DefaultConfiguration(!highSpeed_, USB_DT_OTHER_SPEED_CONFIG), data, setup.wLength);
    default: return kStall;
    }
}

} // namespace sim
