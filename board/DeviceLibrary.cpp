// SPDX-License-Identifier: MIT
#include "DeviceLibrary.h"

#include "DeviceStatus.h"

namespace {

// Constant-initialised, so a call made before main (or before the program installs its library)
// finds null entries, not an unconstructed table.
constinit DeviceLibrary installed{};

} // namespace

void InstallDeviceLibrary(const DeviceLibrary& library) noexcept
{
    installed = library;
}

// Without a library there are no boards: no index holds one.

std::uint32_t GetDevices() noexcept
{
    return installed.GetDevices ? installed.GetDevices() : 0;
}

std::uint32_t QueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count, void* reserved1,
                              void* reserved2, void* reserved3) noexcept
{
    if (!installed.QueryDeviceInfo)
        return kStatusNotFound;
    return installed.QueryDeviceInfo(device, productId, count, reserved1, reserved2, reserved3);
}

std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    if (!installed.GenericVendorRead) {
        if (length)
            *length = 0;
        return kStatusNotFound;
    }
    return installed.GenericVendorRead(device, request, value, index, length, buffer);
}

std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    if (!installed.GenericVendorWrite)
        return kStatusNotFound;
    return installed.GenericVendorWrite(device, request, value, index, length, data);
}
