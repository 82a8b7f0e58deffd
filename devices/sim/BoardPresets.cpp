// SPDX-License-Identifier: MIT
#include "BoardPresets.h"

#include "fx2_boot.h"
#include "helper_protocol.h"

namespace rack {

// The chip setting the presets use for the controller byte our host tests.
static_assert(HELPER_USBCS_EEPROM_BIT == 1 << 6, "ChipSettings::usbcsBit6 drives the controller-byte bit");

namespace presets {

namespace {

BoardRecipe board(std::string name, const sim::EepromPart& part, bool usbcsBit6, std::vector<std::uint8_t> eeprom)
{
    BoardRecipe recipe;
    recipe.name = std::move(name);
    recipe.settings.chip.usbcsBit6 = usbcsBit6;
    recipe.settings.eeprom = part;
    recipe.eepromAtPowerUp = std::move(eeprom);
    return recipe;
}

BoardRecipe oldWithHelper(std::string name, const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = board(std::move(name), part, true, sim::bootHeader(kOldVendorId, kOldProductId));
    recipe.helper = helper;
    return recipe;
}

std::vector<std::uint8_t> clearedMarker(std::vector<std::uint8_t> header)
{
    header[BOOT_MARKER_OFFSET] = BOOT_MARKER_BLANK;
    return header;
}

} // namespace

BoardRecipe oldStyle(const sim::EepromPart& part)
{
    return board("old-style", part, false, sim::bootHeader(kOldVendorId, kOldProductId));
}

BoardRecipe oldStyleWithHelper(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    return oldWithHelper("old-style with helper", helper, part);
}

BoardRecipe newStyleNotReplugged(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = oldWithHelper("new-style, not replugged", helper, part);
    recipe.eepromAfterPowerUp = sim::bootHeader(kNewVendorId, kNewProductId);
    return recipe;
}

BoardRecipe corruptUnreadEeprom(const sim::EepromPart& part)
{
    return board("corrupted: EEPROM unread", part, true, sim::bootHeader(kOldVendorId, kOldProductId));
}

BoardRecipe corruptSilentEeprom(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = oldWithHelper("corrupted: EEPROM silent", helper, part);
    recipe.eepromDiesAfterPowerUp = true;
    return recipe;
}

BoardRecipe corruptErasedHeader(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = oldWithHelper("corrupted: header erased", helper, part);
    recipe.eepromAfterPowerUp = std::vector<std::uint8_t>(8, 0xFF);
    return recipe;
}

BoardRecipe corruptZeroFirstByte(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = board("corrupted: header zeroed", part, true, std::vector<std::uint8_t>(8, 0x00));
    recipe.helper = helper;
    return recipe;
}

BoardRecipe corruptWipedHeader(const sim::EepromPart& part)
{
    return board("corrupted: header wiped", part, true, clearedMarker(sim::bootHeader(kOldVendorId, kOldProductId)));
}

BoardRecipe corruptOtherIds(const sim::FirmwareImage& helper, std::uint16_t eepromProductId,
                            const sim::EepromPart& part)
{
    BoardRecipe recipe = oldWithHelper("corrupted: other IDs", helper, part);
    recipe.eepromAfterPowerUp = sim::bootHeader(kOldVendorId, eepromProductId);
    return recipe;
}

BoardRecipe alreadyNew(const sim::EepromPart& part)
{
    return board("already new", part, true, sim::bootHeader(kNewVendorId, kNewProductId));
}

BoardRecipe otherFirmwareBoot(std::uint16_t vendorId, const sim::EepromPart& part)
{
    BoardRecipe recipe = board("other product, firmware boot", part, false, sim::bootHeader(vendorId, kOldProductId));
    std::vector<std::uint8_t> header = sim::bootHeader(vendorId, kOldProductId);
    header[BOOT_MARKER_OFFSET] = BOOT_MARKER_FIRMWARE;
    recipe.eepromAfterPowerUp = std::move(header);
    return recipe;
}

BoardRecipe foreignDevice(std::uint16_t vendorId, std::uint16_t productId)
{
    BoardRecipe recipe = board("foreign", sim::k24C02, false, sim::bootHeader(vendorId, productId));
    recipe.foreign = true;
    return recipe;
}

BoardRecipe bareBlankEeprom(const sim::EepromPart& part)
{
    return board("bare FX2, blank EEPROM", part, false, std::vector<std::uint8_t>(part.size, 0xFF));
}

BoardRecipe bareForeignHeader(std::uint16_t vendorId, std::uint16_t productId, const sim::EepromPart& part)
{
    return board("bare FX2, foreign header", part, false, clearedMarker(sim::bootHeader(vendorId, productId)));
}

BoardRecipe bareNoEeprom()
{
    BoardRecipe recipe = board("bare FX2, no EEPROM", sim::k24C02, false, {});
    recipe.settings.eeprom.reset();
    return recipe;
}

} // namespace presets

} // namespace rack
