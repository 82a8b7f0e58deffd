// SPDX-License-Identifier: MIT
#include "BoardPresets.h"

#include "fx2_boot.h"
#include "helper_protocol.h"

namespace rack {

// The chip setting the presets use for the controller byte our host tests.
static_assert(HELPER_USBCS_EEPROM_BIT == 1 << 6, "ChipSettings::usbcsBit6 drives the controller-byte bit");

namespace presets {

namespace {

BoardRecipe Board(std::string name, const sim::EepromPart& part, bool usbcsBit6, std::vector<std::uint8_t> eeprom)
{
    BoardRecipe recipe;
    recipe.Name = std::move(name);
    recipe.Settings.Chip.UsbcsBit6 = usbcsBit6;
    recipe.Settings.Eeprom = part;
    recipe.EepromAtPowerUp = std::move(eeprom);
    return recipe;
}

BoardRecipe OldWithHelper(std::string name, const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = Board(std::move(name), part, true, sim::BootHeader(kOldVendorId, kOldProductId));
    recipe.Helper = helper;
    return recipe;
}

std::vector<std::uint8_t> ClearedMarker(std::vector<std::uint8_t> header)
{
    header[BOOT_MARKER_OFFSET] = BOOT_MARKER_BLANK;
    return header;
}

} // namespace

BoardRecipe OldStyle(const sim::EepromPart& part)
{
    return Board("old-style", part, false, sim::BootHeader(kOldVendorId, kOldProductId));
}

BoardRecipe OldStyleWithHelper(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    return OldWithHelper("old-style with helper", helper, part);
}

BoardRecipe NewStyleNotReplugged(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = OldWithHelper("new-style, not replugged", helper, part);
    recipe.EepromAfterPowerUp = sim::BootHeader(kNewVendorId, kNewProductId);
    return recipe;
}

BoardRecipe CorruptUnreadEeprom(const sim::EepromPart& part)
{
    return Board("corrupted: EEPROM unread", part, true, sim::BootHeader(kOldVendorId, kOldProductId));
}

BoardRecipe CorruptSilentEeprom(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = OldWithHelper("corrupted: EEPROM silent", helper, part);
    recipe.EepromDiesAfterPowerUp = true;
    return recipe;
}

BoardRecipe CorruptErasedHeader(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = OldWithHelper("corrupted: header erased", helper, part);
    recipe.EepromAfterPowerUp = std::vector<std::uint8_t>(8, 0xFF);
    return recipe;
}

BoardRecipe CorruptZeroFirstByte(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe recipe = Board("corrupted: header zeroed", part, true, std::vector<std::uint8_t>(8, 0x00));
    recipe.Helper = helper;
    return recipe;
}

BoardRecipe CorruptWipedHeader(const sim::EepromPart& part)
{
    return Board("corrupted: header wiped", part, true, ClearedMarker(sim::BootHeader(kOldVendorId, kOldProductId)));
}

BoardRecipe CorruptOtherIds(const sim::FirmwareImage& helper, std::uint16_t eepromProductId,
                            const sim::EepromPart& part)
{
    BoardRecipe recipe = OldWithHelper("corrupted: other IDs", helper, part);
    recipe.EepromAfterPowerUp = sim::BootHeader(kOldVendorId, eepromProductId);
    return recipe;
}

BoardRecipe AlreadyNew(const sim::EepromPart& part)
{
    return Board("already new", part, true, sim::BootHeader(kNewVendorId, kNewProductId));
}

BoardRecipe OtherFirmwareBoot(std::uint16_t vendorId, const sim::EepromPart& part)
{
    BoardRecipe recipe = Board("other product, firmware boot", part, false, sim::BootHeader(vendorId, kOldProductId));
    std::vector<std::uint8_t> header = sim::BootHeader(vendorId, kOldProductId);
    header[BOOT_MARKER_OFFSET] = BOOT_MARKER_FIRMWARE;
    recipe.EepromAfterPowerUp = std::move(header);
    return recipe;
}

BoardRecipe ForeignDevice(std::uint16_t vendorId, std::uint16_t productId)
{
    BoardRecipe recipe = Board("foreign", sim::k24C02, false, sim::BootHeader(vendorId, productId));
    recipe.Foreign = true;
    return recipe;
}

BoardRecipe BareBlankEeprom(const sim::EepromPart& part)
{
    return Board("bare FX2, blank EEPROM", part, false, std::vector<std::uint8_t>(part.Size, 0xFF));
}

BoardRecipe BareForeignHeader(std::uint16_t vendorId, std::uint16_t productId, const sim::EepromPart& part)
{
    return Board("bare FX2, foreign header", part, false, ClearedMarker(sim::BootHeader(vendorId, productId)));
}

BoardRecipe BareNoEeprom()
{
    BoardRecipe recipe = Board("bare FX2, no EEPROM", sim::k24C02, false, {});
    recipe.Settings.Eeprom.reset();
    return recipe;
}

} // namespace presets

} // namespace rack
