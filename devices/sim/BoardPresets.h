// SPDX-License-Identifier: MIT
// The kinds of KV-4810 board (and of other devices) the rack can plug: what a board is made of
// and the state it is in when it reaches the rack. Boards "with helper" run the given firmware
// on their core, loaded over request 0xA0 after the board's first power-up.
#pragma once

#include "Board.h"
#include "BoardIds.h"
#include "BootRom.h"
#include "Eeprom24.h"
#include "FirmwareLoad.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rack {

// How to build a board for the rack, and what to do to it once it has power.
struct BoardRecipe {
    std::string Name;
    sim::BoardSettings Settings;
    std::vector<std::uint8_t> EepromAtPowerUp;
    // Written over the start of the EEPROM after the first power-up and the helper's start, as
    // an earlier session left it: the board still reports the identity it came up with, on the
    // bus and in the helper's descriptors.
    std::optional<std::vector<std::uint8_t>> EepromAfterPowerUp;
    bool EepromDiesAfterPowerUp = false;
    sim::FirmwareImage Helper; // empty: the core stays held in reset
    // Not a board of ours: the product must never send it a request.
    bool Foreign = false;
};

// Old boards come from any vendor; this is the one the presets use.
inline constexpr std::uint16_t kOldVendorId = 0x0547;
using board::kNewProductId;
using board::kNewVendorId;
using board::kOldProductId;

namespace presets {

// Reports kOldVendorId:0x5107; USBCS bit 6 clear; core held.
BoardRecipe OldStyle(const sim::EepromPart& part = sim::k24C02);
// Reports 0x5107, EEPROM holds 0x5107; USBCS bit 6 set; helper running.
BoardRecipe OldStyleWithHelper(const sim::FirmwareImage& helper, const sim::EepromPart& part = sim::k24C02);
// EEPROM already holds C0 61 2E 07 D1 00 00 00, the board still reports 0x5107 (not yet
// replugged); USBCS bit 6 set; helper running.
BoardRecipe NewStyleNotReplugged(const sim::FirmwareImage& helper, const sim::EepromPart& part = sim::k24C02);
// Reports kOldVendorId:0x5107 with the old header, USBCS bit 6 set, core held: nothing running
// serves the scan's EEPROM read, so it is listed corrupted; the helper then finds its old header.
BoardRecipe CorruptUnreadEeprom(const sim::EepromPart& part = sim::k24C02);
// Reports 0x5107, USBCS bit 6 set, helper running, and the EEPROM stopped acknowledging.
BoardRecipe CorruptSilentEeprom(const sim::FirmwareImage& helper, const sim::EepromPart& part = sim::k24C02);
// Reports 0x5107, USBCS bit 6 set, helper running, the header erased to FF.
BoardRecipe CorruptErasedHeader(const sim::FirmwareImage& helper, const sim::EepromPart& part = sim::k24C02);
// Header of zeros, so the board came up as 0x04B4:0x8613; USBCS bit 6 set, helper running. Its
// EEPROM holds no KV-4810 identity: for an update it may as well be another product.
BoardRecipe CorruptZeroFirstByte(const sim::FirmwareImage& helper, const sim::EepromPart& part = sim::k24C02);
// The old header with its first byte wiped, as a failed update leaves it, so the board came up
// as 0x04B4:0x8613: a KV-4810 that any update may write. USBCS bit 6 set, core held.
BoardRecipe CorruptWipedHeader(const sim::EepromPart& part = sim::k24C02);
// Reports 0x5107 but the EEPROM holds another product ID; USBCS bit 6 set, helper running.
BoardRecipe CorruptOtherIds(const sim::FirmwareImage& helper, std::uint16_t eepromProductId = 0x1234,
                            const sim::EepromPart& part = sim::k24C02);
// Came up as 0x2E61:0xD107; USBCS bit 6 set; core held.
BoardRecipe AlreadyNew(const sim::EepromPart& part = sim::k24C02);
// Another vendor's FX2 product that reports the old product ID 0x5107 and boots its own firmware
// from the EEPROM (marker 0xC2): it came up as vendorId:0x5107, USBCS bit 6 clear, core held, as
// the product's software left it. The simulated boot ROM loads no C2 firmware, so the C2 header
// is put in place after power-up; such a board must not be replugged.
BoardRecipe OtherFirmwareBoot(std::uint16_t vendorId = 0x1209, const sim::EepromPart& part = sim::k24C02);
// Some other FX2 product; core held.
BoardRecipe ForeignDevice(std::uint16_t vendorId = 0x1209, std::uint16_t productId = 0x0001);

// Other FX2 products that come up as the bare controller (0x04B4:0x8613), as the boot ROM leaves
// any board whose EEPROM gives it no identity (logic analysers and the like, whose software loads
// them at run time); USBCS bit 6 clear, core held. Their EEPROM is never to be written unasked.
// A blank EEPROM (all FF).
BoardRecipe BareBlankEeprom(const sim::EepromPart& part = sim::k24C02);
// An EEPROM that holds the product's own IDs with the marker cleared.
BoardRecipe BareForeignHeader(std::uint16_t vendorId, std::uint16_t productId,
                              const sim::EepromPart& part = sim::k24C02);
// Nothing on the I2C bus.
BoardRecipe BareNoEeprom();

} // namespace presets

} // namespace rack
