// SPDX-License-Identifier: MIT
#include "FuzzDevices.h"

#include "BoardIds.h"
#include "DeviceLibrary.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

std::uint8_t AnswerStream::byte()
{
    if (bytes_.empty())
        return 0;
    const std::uint8_t first = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return first;
}

std::uint32_t AnswerStream::word()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | byte();
    return value;
}

AnswerStream& answers()
{
    static AnswerStream stream;
    return stream;
}

} // namespace fuzz

namespace {

constexpr std::uint32_t kIndices = 32;
// Selector values past the table give a product ID straight from the stream.
constexpr std::uint32_t kProductIds[] = {board::kOldProductId, FX2_DEFAULT_PRODUCT_ID, board::kNewProductId};
constexpr std::uint8_t kFailMarker = 3;

void require(bool rule, const char* what)
{
    if (rule)
        return;
    std::fprintf(stderr, "device library called against its rules: %s\n", what);
    std::abort();
}

std::uint32_t status()
{
    return fuzz::answers().byte();
}

} // namespace

namespace fuzz {
namespace {

std::uint32_t GetDevices() noexcept
{
    return fuzz::answers().word();
}

std::uint32_t QueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count, void* reserved1,
                              void* reserved2, void* reserved3) noexcept
{
    require(device < kIndices, "device index past 31");
    require(productId != nullptr, "no product ID pointer");
    require(count == nullptr || *count == 0, "count not null or 0");
    require(reserved1 == nullptr && reserved2 == nullptr && reserved3 == nullptr, "reserved pointer set");
    const std::uint8_t selector = fuzz::answers().byte();
    // A failing library may return any status, 0 included, without touching *productId.
    if ((selector & kFailMarker) == kFailMarker)
        return status();
    const std::uint32_t pick = selector >> 2;
    *productId = pick < std::size(kProductIds) ? kProductIds[pick] : fuzz::answers().word();
    return 0;
}

std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    require(device < kIndices, "device index past 31");
    require(request <= 0xFF && value <= 0xFFFF && index <= 0xFFFF, "setup field out of range");
    require(length != nullptr && *length >= 0, "no length or a negative one");
    require(*length == 0 || buffer != nullptr, "no buffer");
    const auto asked = static_cast<std::size_t>(*length);
    const std::uint8_t delivered = fuzz::answers().byte();
    for (std::size_t i = 0; i < asked && i < delivered; ++i)
        buffer[i] = fuzz::answers().byte();
    // The count reported may disagree with what was delivered, even be negative.
    *length = static_cast<std::int32_t>(fuzz::answers().word());
    return status();
}

std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    require(device < kIndices, "device index past 31");
    require(request <= 0xFF && value <= 0xFFFF && index <= 0xFFFF && length <= 0xFFFF, "setup field out of range");
    require(length == 0 || data != nullptr, "no data");
    return status();
}

} // namespace

DeviceLibrary Library()
{
    return {GetDevices, QueryDeviceInfo, GenericVendorRead, GenericVendorWrite};
}

} // namespace fuzz
