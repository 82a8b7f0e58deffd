// SPDX-License-Identifier: MIT
#include "BoardPresets.h"

#include "helper_protocol.h"

namespace rack {

// The chip setting the presets use for the controller byte our host tests.
static_assert(HELPER_USBCS_EEPROM_BIT == 1 << 6, "ChipSettings::usbcsBit6 drives the controller-byte bit");

namespace presets {

namespace {

BoardRecipe board(std::string name, const sim::EepromPart& part, bool usbcsBit6, std::vector<std::uint8_t> eeprom)
{
    BoardRecipe spec;
    spec.name = std::move(name);
    spec.settings.chip.usbcsBit6 = usbcsBit6;
    spec.settings.eeprom = part;
    spec.eepromAtPowerUp = std::move(eeprom);
    return spec;
}

BoardRecipe oldWithHelper(std::string name, const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe spec = board(std::move(name), part, true, sim::bootHeader(kOldVendorId, kOldProductId));
    spec.helper = helper;
    return spec;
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
    BoardRecipe spec = oldWithHelper("new-style, not replugged", helper, part);
    spec.eepromAfterPowerUp = sim::bootHeader(kNewVendorId, kNewProductId);
    return spec;
}

BoardRecipe corruptSilentEeprom(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe spec = oldWithHelper("corrupted: EEPROM silent", helper, part);
    spec.eepromDiesAfterPowerUp = true;
    return spec;
}

BoardRecipe corruptErasedHeader(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe spec = oldWithHelper("corrupted: header erased", helper, part);
    spec.eepromAfterPowerUp = std::vector<std::uint8_t>(8, 0xFF);
    return spec;
}

BoardRecipe corruptZeroFirstByte(const sim::FirmwareImage& helper, const sim::EepromPart& part)
{
    BoardRecipe spec = board("corrupted: header zeroed", part, true, std::vector<std::uint8_t>(8, 0x00));
    spec.helper = helper;
    return spec;
}

BoardRecipe corruptOtherIds(const sim::FirmwareImage& helper, std::uint16_t eepromProductId,
                            const sim::EepromPart& part)
{
    BoardRecipe spec = oldWithHelper("corrupted: other IDs", helper, part);
    spec.eepromAfterPowerUp = sim::bootHeader(kOldVendorId, eepromProductId);
    return spec;
}

BoardRecipe alreadyNew(const sim::EepromPart& part)
{
    return board("already new", part, true, sim::bootHeader(kNewVendorId, kNewProductId));
}

BoardRecipe foreignDevice(std::uint16_t vendorId, std::uint16_t productId)
{
    BoardRecipe spec = board("foreign", sim::k24C02, false, sim::bootHeader(vendorId, productId));
    spec.foreign = true;
    return spec;
}

} // namespace presets

} // namespace rack
