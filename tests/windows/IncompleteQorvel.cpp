// SPDX-License-Identifier: MIT
// A QORVEL.dll that lacks GenericVendorWrite, as an old or damaged copy might.
#include <cstdint>

extern "C" {

std::uint32_t IncompleteGetDevices()
{
    return 1;
}

std::uint32_t IncompleteQueryDeviceInfo(std::uint32_t, std::uint32_t*, std::uint32_t*, void*, void*, void*)
{
    return 5;
}

std::uint32_t IncompleteGenericVendorRead(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t*,
                                          std::uint8_t*)
{
    return 5;
}

} // extern "C"
