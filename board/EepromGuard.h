// SPDX-License-Identifier: MIT
// Whether a board's EEPROM holds a KV-4810's boot header, so that it may be written unasked. Any
// FX2 product can report 0x5107 or come up as the bare controller (0x04B4:0x8613), with a blank
// EEPROM, none, a header of its own that the boot ROM ignores, or one (marker 0xC2) from which
// the boot ROM loads its firmware; writing our identity there would take it from its own
// software. A KV-4810's header is one of three: the old-style one it came up with (marker 0xC0,
// product 0x5107, the vendor the board reports), the new identity 0x2E61:0xD107 (marker 0xC0, or
// cleared), or the old one with its marker cleared (a wipe, or an update cut short: the helper
// clears byte 0 first), after which the board comes up bare. Any other is written only when the
// user confirmed the board.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace board {

// Whether a board that reported `productId` came up as the bare controller, with no identity of
// its own. The maker's library reports no vendor ID, so the product ID alone decides.
bool CameUpBare(std::uint32_t productId);

// The identity a board came up with, as far as the device library says.
struct ReportedIdentity {
    std::uint32_t ProductId;
    std::optional<std::uint32_t> VendorId; // empty where the library cannot say (the maker's DLL)
};

// The boot header read with the helper's EEPROM request (HELPER_REQ_EEPROM at BOOT_HEADER_ADDR,
// BOOT_HEADER_LENGTH bytes): `status` is the read's, `header` what arrived.
struct HeaderRead {
    std::uint32_t Status;
    std::span<const std::uint8_t> Header;
};

struct EepromVerdict {
    bool Kv4810;
    // What the EEPROM holds, for the user ("no boot header (blank)", "a boot header for
    // 0925:3881 (first byte 00)", ...); empty for a KV-4810.
    std::string Holds;
};

// Judges the header `read` found on a board that came up as `reported`.
EepromVerdict JudgeEeprom(const HeaderRead& read, const ReportedIdentity& reported);

} // namespace board
