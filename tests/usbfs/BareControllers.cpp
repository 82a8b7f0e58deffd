// SPDX-License-Identifier: MIT
#include "BareControllers.h"

#include <string>
#include <utility>

namespace usbfs::bare {

namespace {

constexpr std::uint8_t kErased = 0xFF;

rack::BoardRecipe bareBoard(std::string name, bool usbcsBit6, std::vector<std::uint8_t> eeprom)
{
    rack::BoardRecipe recipe;
    recipe.name = std::move(name);
    recipe.settings.chip.usbcsBit6 = usbcsBit6;
    recipe.settings.eeprom = sim::k24C02;
    recipe.eepromAtPowerUp = std::move(eeprom);
    return recipe;
}

std::vector<std::uint8_t> clearedMarker(std::vector<std::uint8_t> header)
{
    header[0] = 0x00;
    return header;
}

} // namespace

rack::BoardRecipe blankEeprom()
{
    return bareBoard("bare FX2, blank EEPROM", false, std::vector<std::uint8_t>(sim::k24C02.size, kErased));
}

rack::BoardRecipe foreignHeader(std::uint16_t vendorId, std::uint16_t productId)
{
    return bareBoard("bare FX2, foreign header", false, clearedMarker(sim::bootHeader(vendorId, productId)));
}

rack::BoardRecipe noEeprom()
{
    rack::BoardRecipe recipe = bareBoard("bare FX2, no EEPROM", false, {});
    recipe.settings.eeprom.reset();
    return recipe;
}

rack::BoardRecipe wipedKv4810()
{
    return bareBoard("KV-4810, header wiped", true,
                     clearedMarker(sim::bootHeader(rack::kOldVendorId, rack::kOldProductId)));
}

} // namespace usbfs::bare
