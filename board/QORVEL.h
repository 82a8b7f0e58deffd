// SPDX-License-Identifier: MIT
// The device library: four C functions through which the program reaches the boards.
// The board code calls them; they call the device library the program installed at start
// (DeviceLibrary.h: devices/usb over libusb, devices/sim over the board simulator, devices/dll
// the maker's DLL). Before one is installed there are no boards: GetDevices returns 0 and the
// other three kStatusNotFound (a read reports 0 bytes).
// None of them lets an exception out: a failure inside becomes a status.
#pragma once

#include <cstdint>

// Device indices run from 0 to kDeviceCount - 1, one bit each of GetDevices' mask.
inline constexpr std::uint32_t kDeviceCount = 32;

extern "C" {

// Returns the device mask: bit n set when device index n (0..31) is present, 0 when none.
// A device keeps its index for as long as it stays connected.
std::uint32_t GetDevices() noexcept;

// Reports the product ID of device `device` in *productId.
// `count` is null or points to 0; the three reserved pointers are always null.
// Returns 0 on success, otherwise a status code (DeviceStatus.h).
std::uint32_t QueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count, void* reserved1,
                              void* reserved2, void* reserved3) noexcept;

// Sends a vendor control request (device recipient) with a data stage from the device.
// *length holds the bytes asked for on entry and the bytes received on return.
// Returns 0 on success, otherwise a status code.
std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept;

// Sends a vendor control request (device recipient) with `length` bytes of data to the device.
// Returns 0 when every byte has been delivered, otherwise a status code.
std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept;
}
