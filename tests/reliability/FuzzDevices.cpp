// SPDX-License-Identifier: MIT
#include "FuzzDevices.h"

#include "BoardIds.h"
#include "DeviceLibrary.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

std::uint8_t AnswerStream::Byte()
{
    if (bytes_.empty())
        return 0;
    const std::uint8_t first = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return first;
}

std::uint32_t AnswerStream::Word()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | Byte();
    return value;
}

AnswerStream& Answers()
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

void Require(bool rule, const char* what)
{
    if (rule)
        return;
    std::fprintf(stderr, "device library called against its rules: %s\n", what);
    std::abort();
}

std::uint32_t Status()
{
    return fuzz::Answers().Byte();
}

} // namespace

namespace fuzz {
namespace {

std::uint32_t GetDevices() noexcept
{
    return fuzz::Answers().Word();
}

std::uint32_t QueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count, void* reserved1,
                              void* reserved2, void* reserved3) noexcept
{
    Require(device < kIndices, "device index past 31");
    Require(productId != nullptr, "no product ID pointer");
    Require(count == nullptr || *count == 0, "count not null or 0");
    Require(reserved1 == nullptr && reserved2 == nullptr && reserved3 == nullptr, "reserved pointer set");
    const std::uint8_t selector = fuzz::Answers().Byte();
    // A failing library may return any status, 0 included, without touching *productId.
    if ((selector & kFailMarker) == kFailMarker)
        return Status();
    const std::uint32_t pick = selector >> 2;
    *productId = pick < std::size(kProductIds) ? kProductIds[pick] : fuzz::Answers().Word();
    return 0;
}

std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    Require(device < kIndices, "device index past 31");
    Require(request <= 0xFF && value <= 0xFFFF && index <= 0xFFFF, "setup field out of range");
    Require(length != nullptr && *length >= 0, "no length or a negative one");
    Require(*length == 0 || buffer != nullptr, "no buffer");
    const auto asked = static_cast<std::size_t>(*length);
    const std::uint8_t delivered = fuzz::Answers().Byte();
    for (std::size_t i = 0; i < asked && i < delivered; ++i)
        buffer[i] = fuzz::Answers().Byte();
    // The count reported may disagree with what was delivered, even be negative.
    *length = static_cast<std::int32_t>(fuzz::Answers().Word());
    return Status();
}

std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    Require(device < kIndices, "device index past 31");
    Require(request <= 0xFF && value <= 0xFFFF && index <= 0xFFFF && length <= 0xFFFF, "setup field out of range");
    Require(length == 0 || data != nullptr, "no data");
    return Status();
}

} // namespace

DeviceLibrary Library()
{
    return {GetDevices, QueryDeviceInfo, GenericVendorRead, GenericVendorWrite};
}

} // namespace fuzz
