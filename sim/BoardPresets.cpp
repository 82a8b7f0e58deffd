// SPDX-License-Identifier: MIT
#include "BoardPresets.h"

#include "helper_protocol.h"

namespace sim {

std::vector<std::uint8_t> bootHeader(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t deviceId)
{
    auto low = [](std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
    auto high = [](std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); };
    return {BOOT_MARKER_IDS, low(vendorId), high(vendorId), low(productId), high(productId), low(deviceId), high(deviceId), 0x00};
}

namespace presets {

namespace {

BoardSpec board(std::string name, const EepromPart& part, bool usbcsBit6, std::vector<std::uint8_t> eeprom)
{
    BoardSpec spec;
    spec.name = std::move(name);
    spec.settings.chip.usbcsBit6 = usbcsBit6;
    spec.settings.eeprom = part;
    spec.eepromAtPowerUp = std::move(eeprom);
    return spec;
}

BoardSpec oldWithHelper(std::string name, const FirmwareImage& helper, const EepromPart& part)
{
    BoardSpec spec = board(std::move(name), part, true, bootHeader(kOldVendorId, kOldProductId));
    spec.helper = helper;
    return spec;
}

} // namespace

BoardSpec oldStyle(const EepromPart& part)
{
    return board("old-style", part, false, bootHeader(kOldVendorId, kOldProductId));
}

BoardSpec oldStyleWithHelper(const FirmwareImage& helper, const EepromPart& part)
{
    return oldWithHelper("old-style with helper", helper, part);
}

BoardSpec newStyleNotReplugged(const FirmwareImage& helper, const EepromPart& part)
{
    BoardSpec spec = oldWithHelper("new-style, not replugged", helper, part);
    spec.eepromAfterPowerUp = bootHeader(kNewVendorId, kNewProductId);
    return spec;
}

BoardSpec corruptSilentEeprom(const FirmwareImage& helper, const EepromPart& part)
{
    BoardSpec spec = oldWithHelper("corrupted: EEPROM silent", helper, part);
    spec.eepromDiesAfterPowerUp = true;
    return spec;
}

BoardSpec corruptErasedHeader(const FirmwareImage& helper, const EepromPart& part)
{
    BoardSpec spec = oldWithHelper("corrupted: header erased", helper, part);
    spec.eepromAfterPowerUp = std::vector<std::uint8_t>(8, 0xFF);
    return spec;
}

BoardSpec corruptZeroFirstByte(const FirmwareImage& helper, const EepromPart& part)
{
    BoardSpec spec = board("corrupted: header zeroed", part, true, std::vector<std::uint8_t>(8, 0x00));
    spec.helper = helper;
    return spec;
}

BoardSpec corruptOtherIds(const FirmwareImage& helper, std::uint16_t eepromProductId, const EepromPart& part)
{
    BoardSpec spec = oldWithHelper("corrupted: other IDs", helper, part);
    spec.eepromAfterPowerUp = bootHeader(kOldVendorId, eepromProductId);
    return spec;
}

BoardSpec alreadyNew(const EepromPart& part)
{
    return board("already new", part, true, bootHeader(kNewVendorId, kNewProductId));
}

BoardSpec foreignDevice(std::uint16_t vendorId, std::uint16_t productId)
{
    BoardSpec spec = board("foreign", k24C02, false, bootHeader(vendorId, productId));
    spec.foreign = true;
    return spec;
}

} // namespace presets

} // namespace sim
