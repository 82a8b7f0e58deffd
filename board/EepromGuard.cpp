// SPDX-License-Identifier: MIT
#include "EepromGuard.h"

#include "BoardIds.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace board {

namespace {

// Product IDs a KV-4810 header holds: old-style and new-style.
constexpr std::array<std::uint32_t, 2> kOurProductIds{kOldProductId, kNewProductId};
constexpr std::uint8_t kErasedByte = 0xFF;

std::uint16_t wordAt(std::span<const std::uint8_t> header, std::size_t offset)
{
    return static_cast<std::uint16_t>(header[offset] | header[offset + 1] << 8);
}

std::string headerFor(std::span<const std::uint8_t> header)
{
    char text[64];
    std::snprintf(text, sizeof text, "a boot header for %04x:%04x (first byte %02x)", wordAt(header, BOOT_VID_OFFSET),
                  wordAt(header, BOOT_PID_OFFSET), header[BOOT_MARKER_OFFSET]);
    return text;
}

} // namespace

bool CameUpBare(std::uint32_t productId)
{
    return productId == FX2_DEFAULT_PRODUCT_ID;
}

EepromVerdict JudgeEeprom(const HeaderRead& read)
{
    if (read.Status != 0)
        return {false, "no EEPROM that answers (status " + std::to_string(read.Status) + ")"};
    if (read.Header.size() < BOOT_HEADER_LENGTH)
        return {false, "a header that could not be read whole"};
    if (std::ranges::all_of(read.Header, [](std::uint8_t byte) { return byte == kErasedByte; }))
        return {false, "no boot header (blank)"};
    if (std::ranges::find(kOurProductIds, wordAt(read.Header, BOOT_PID_OFFSET)) != kOurProductIds.end())
        return {true, {}};
    return {false, headerFor(read.Header)};
}

} // namespace board
