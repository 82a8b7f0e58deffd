// SPDX-License-Identifier: MIT
// Whether the EEPROM of a board that came up as the bare FX2 controller (0x04B4:0x8613) may be
// written. Many other FX2 products come up that way, with a blank EEPROM, none, or a header of
// their own that the boot ROM ignores; writing our identity there would take them from their own
// software. A KV-4810 comes up that way only when its header's marker was cleared (a wipe, or an
// update cut short: the helper clears byte 0 first), which leaves one of our product IDs in the
// header. Such a board is written without a question; any other only when the user confirmed it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace board {

// Whether a board that reported `productId` must pass the check before its EEPROM is written.
// The maker's library reports no vendor ID, so the product ID alone decides.
bool CameUpBare(std::uint32_t productId);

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

EepromVerdict JudgeEeprom(const HeaderRead& read);

} // namespace board
