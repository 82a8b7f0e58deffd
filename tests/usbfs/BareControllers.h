// SPDX-License-Identifier: MIT
// Boards that come up as the bare FX2 controller (0x04B4:0x8613), as the boot ROM leaves any
// board whose EEPROM gives it no identity: other FX2 products (logic analysers and the like,
// whose software loads them at run time) and a KV-4810 whose header marker was wiped. The
// library lists them all; it may write only the last one's EEPROM without being told.
#pragma once

#include "BoardPresets.h"

#include <cstdint>

namespace usbfs::bare {

// Another product with a blank EEPROM (all FF); USBCS bit 6 clear, core held.
rack::BoardRecipe blankEeprom();
// Another product whose EEPROM holds its own IDs with the marker cleared.
rack::BoardRecipe foreignHeader(std::uint16_t vendorId, std::uint16_t productId);
// Another product with nothing on its I2C bus.
rack::BoardRecipe noEeprom();
// A KV-4810 whose header's first byte was wiped (USBCS bit 6 set, core held).
rack::BoardRecipe wipedKv4810();

} // namespace usbfs::bare
