// SPDX-License-Identifier: MIT
#include "EepromGuard.h"

#include "BoardIds.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace board {

namespace {

constexpr std::uint8_t kErasedByte = 0xFF;

struct BootHeader {
    std::uint8_t Marker;
    std::uint16_t VendorId;
    std::uint16_t ProductId;
};

std::uint16_t WordAt(std::span<const std::uint8_t> header, std::size_t offset)
{
    return static_cast<std::uint16_t>(header[offset] | header[offset + 1] << 8);
}

bool IsNewIdentity(const BootHeader& header)
{
    return header.VendorId == kNewVendorId && header.ProductId == kNewProductId;
}

// The old-style header the board booted with: it came up with the IDs the header holds.
bool IsOldIdentityOf(const BootHeader& header, const ReportedIdentity& reported)
{
    return header.ProductId == kOldProductId && reported.ProductId == kOldProductId &&
           (!reported.VendorId || *reported.VendorId == header.VendorId);
}

bool IsKv4810Header(const BootHeader& header, const ReportedIdentity& reported)
{
    switch (header.Marker) {
    case BOOT_MARKER_IDS: return IsOldIdentityOf(header, reported) || IsNewIdentity(header);
    // Our wipe and our cut-short writes leave either product ID behind a cleared marker; the
    // vendor of an old one is whatever the board was made with.
    case BOOT_MARKER_BLANK: return header.ProductId == kOldProductId || IsNewIdentity(header);
    default: return false;
    }
}

std::string IdentityText(const ReportedIdentity& reported)
{
    char text[32];
    if (reported.VendorId)
        std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(*reported.VendorId & 0xFFFF),
                      static_cast<unsigned>(reported.ProductId & 0xFFFF));
    else
        std::snprintf(text, sizeof text, "product %04x", static_cast<unsigned>(reported.ProductId & 0xFFFF));
    return text;
}

std::string HoldsText(const BootHeader& header, const ReportedIdentity& reported)
{
    char text[64];
    std::snprintf(text, sizeof text, "a boot header for %04x:%04x", header.VendorId, header.ProductId);
    if (header.Marker == BOOT_MARKER_FIRMWARE)
        return text + std::string(" from which the board loads its own firmware (first byte c2)");
    char marker[24];
    std::snprintf(marker, sizeof marker, " (first byte %02x)", header.Marker);
    if (header.Marker == BOOT_MARKER_IDS && header.ProductId == kOldProductId)
        return text + std::string(marker) + ", not the identity the board came up with (" + IdentityText(reported) +
               ")";
    return text + std::string(marker);
}

} // namespace

bool CameUpBare(std::uint32_t productId)
{
    return productId == FX2_DEFAULT_PRODUCT_ID;
}

EepromVerdict JudgeEeprom(const HeaderRead& read, const ReportedIdentity& reported)
{
    if (read.Status != 0)
        return {false, "no EEPROM that answers (status " + std::to_string(read.Status) + ")"};
    if (read.Header.size() < BOOT_HEADER_LENGTH)
        return {false, "a header that could not be read whole"};
    if (std::ranges::all_of(read.Header, [](std::uint8_t byte) { return byte == kErasedByte; }))
        return {false, "no boot header (blank)"};
    const BootHeader header{read.Header[BOOT_MARKER_OFFSET], WordAt(read.Header, BOOT_VID_OFFSET),
                            WordAt(read.Header, BOOT_PID_OFFSET)};
    if (IsKv4810Header(header, reported))
        return {true, {}};
    return {false, HoldsText(header, reported)};
}

} // namespace board
