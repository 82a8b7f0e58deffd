// SPDX-License-Identifier: MIT
#include "EepromGuard.h"

#include "fx2_boot.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace qorvel_usb {

namespace {

constexpr std::uint16_t kBareVendorId = 0x04B4;
constexpr std::uint16_t kBareProductId = 0x8613;
// Product IDs a KV-4810 header holds: old-style and new-style.
constexpr std::array<std::uint16_t, 2> kOurProductIds{0x5107, 0xD107};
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

bool needsEepromCheck(std::uint16_t vendorId, std::uint16_t productId)
{
    return vendorId == kBareVendorId && productId == kBareProductId;
}

EepromVerdict judgeEeprom(const HeaderRead& read)
{
    if (read.status != 0)
        return {false, "no EEPROM that answers (status " + std::to_string(read.status) + ")"};
    if (read.header.size() < BOOT_HEADER_LENGTH)
        return {false, "a header that could not be read whole"};
    if (std::ranges::all_of(read.header, [](std::uint8_t byte) { return byte == kErasedByte; }))
        return {false, "no boot header (blank)"};
    if (std::ranges::find(kOurProductIds, wordAt(read.header, BOOT_PID_OFFSET)) != kOurProductIds.end())
        return {true, {}};
    return {false, headerFor(read.header)};
}

} // namespace qorvel_usb
