// SPDX-License-Identifier: MIT
// The checks every device library makes on the arguments of board/QORVEL.h's functions before it
// looks for the board, so that all of them answer a malformed call alike: kStatusInvalidParam,
// with nothing sent and nothing written. The device index is no part of them: an index that
// holds no board, kDeviceCount and above included, is for the library's look-up to answer
// (kStatusNotFound).
#pragma once

#include <cstdint>
#include <optional>

// The fields of a vendor request's setup packet beside its direction and length, each in range.
struct VendorSetup {
    std::uint8_t Request = 0;
    std::uint16_t Value = 0;
    std::uint16_t Index = 0;
};

// QueryDeviceInfo: `productId` is set, and `count` is null or points to 0.
bool QueryArgumentsValid(const std::uint32_t* productId, const std::uint32_t* count);

// GenericVendorRead: the setup to send, or nothing when `request`, `value` or `index` does not fit
// its field, `length` is null or *length is below 0 or above 65535, or `buffer` is null while
// *length is not 0. Once a setup is returned, *length is a valid wLength.
std::optional<VendorSetup> VendorReadSetup(std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                           const std::int32_t* length, const std::uint8_t* buffer);

// GenericVendorWrite: as for a read, with `length` above 65535 or `data` null while `length` is
// not 0 refused.
std::optional<VendorSetup> VendorWriteSetup(std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                            std::uint32_t length, const std::uint8_t* data);
