// SPDX-License-Identifier: MIT
#include "CallArguments.h"

#include <limits>

namespace {

constexpr std::uint32_t kMaxByte = std::numeric_limits<std::uint8_t>::max();
constexpr std::uint32_t kMaxWord = std::numeric_limits<std::uint16_t>::max();

std::optional<VendorSetup> SetupOf(std::uint32_t request, std::uint32_t value, std::uint32_t index)
{
    if (request > kMaxByte || value > kMaxWord || index > kMaxWord)
        return std::nullopt;
    return VendorSetup{static_cast<std::uint8_t>(request), static_cast<std::uint16_t>(value),
                       static_cast<std::uint16_t>(index)};
}

// A data stage of `length` bytes at `data` fits a setup packet and is there to be moved.
bool DataStageValid(std::int64_t length, const void* data)
{
    return length >= 0 && length <= kMaxWord && (length == 0 || data != nullptr);
}

} // namespace

bool QueryArgumentsValid(const std::uint32_t* productId, const std::uint32_t* count)
{
    return productId != nullptr && (count == nullptr || *count == 0);
}

std::optional<VendorSetup> VendorReadSetup(std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                           const std::int32_t* length, const std::uint8_t* buffer)
{
    if (length == nullptr || !DataStageValid(*length, buffer))
        return std::nullopt;
    return SetupOf(request, value, index);
}

std::optional<VendorSetup> VendorWriteSetup(std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                            std::uint32_t length, const std::uint8_t* data)
{
    if (!DataStageValid(length, data))
        return std::nullopt;
    return SetupOf(request, value, index);
}
