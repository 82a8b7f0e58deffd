// SPDX-License-Identifier: MIT
#include "DefaultDevice.h"

#include <algorithm>
#include <array>

namespace sim {

namespace {

enum StandardRequest : std::uint8_t {
    kGetStatus = 0,
    kClearFeature = 1,
    kSetFeature = 3,
    kGetDescriptor = 6,
    kGetConfiguration = 8,
    kSetConfiguration = 9,
    kGetInterface = 10,
    kSetInterface = 11,
};

constexpr std::uint8_t kDeviceDescriptor = 1;
constexpr std::uint8_t kConfigurationDescriptor = 2;
constexpr std::uint8_t kVendorClass = 0xFF;

std::uint8_t low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t high(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }

ControlResult reply(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> data, std::uint16_t wLength)
{
    const std::size_t count = std::min<std::size_t>(bytes.size(), wLength);
    std::copy_n(bytes.begin(), count, data.begin());
    return {TransferStatus::Ok, count};
}

constexpr ControlResult kStall{TransferStatus::Stall, 0};
constexpr ControlResult kNoData{TransferStatus::Ok, 0};

} // namespace

ControlResult DefaultDevice::handle(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    if (!setup.isStandard())
        return kStall;
    switch (setup.bRequest) {
    case kGetStatus: {
        const std::array<std::uint8_t, 2> status{0, 0};
        return reply(status, data, setup.wLength);
    }
    case kClearFeature:
    case kSetFeature:
    case kSetInterface:
        return kNoData;
    case kGetDescriptor:
        return getDescriptor(setup, data);
    case kGetConfiguration: {
        const std::array<std::uint8_t, 1> value{configuration_};
        return reply(value, data, setup.wLength);
    }
    case kSetConfiguration:
        if (setup.wValue > 1)
            return kStall;
        configuration_ = low(setup.wValue);
        return kNoData;
    case kGetInterface: {
        const std::array<std::uint8_t, 1> alternate{0};
        return reply(alternate, data, setup.wLength);
    }
    default:
        return kStall;
    }
}

ControlResult DefaultDevice::getDescriptor(const SetupPacket& setup, std::span<std::uint8_t> data) const
{
    switch (high(setup.wValue)) {
    case kDeviceDescriptor: {
        const std::array<std::uint8_t, 18> device{18, kDeviceDescriptor, 0x00, 0x02, kVendorClass, kVendorClass,
                                                  kVendorClass, 64, low(ids_.vendorId), high(ids_.vendorId),
                                                  low(ids_.productId), high(ids_.productId), low(ids_.deviceId),
                                                  high(ids_.deviceId), 0, 0, 0, 1};
        return reply(device, data, setup.wLength);
    }
    case kConfigurationDescriptor: {
        const std::array<std::uint8_t, 18> configuration{9, kConfigurationDescriptor, 18, 0, 1, 1, 0, 0x80, 50,
                                                         9, 4, 0, 0, 0, kVendorClass, kVendorClass, kVendorClass, 0};
        return reply(configuration, data, setup.wLength);
    }
    default:
        return kStall;
    }
}

} // namespace sim
