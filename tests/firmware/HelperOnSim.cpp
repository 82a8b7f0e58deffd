// SPDX-License-Identifier: MIT
#include "HelperOnSim.h"

#include "DeviceStatus.h"
#include "HelperFirmwareLoader.h"
#include "QORVEL.h"
#include "helper_protocol.h"

#include <algorithm>
#include <chrono>

namespace helper_on_sim {

rack::BoardRecipe HeldBoard(const sim::EepromPart& part, std::vector<std::uint8_t> eeprom)
{
    rack::BoardRecipe recipe;
    recipe.Name = "held";
    recipe.Settings.Chip.Variant = sim::Fx2Variant::Fx2;
    recipe.Settings.Eeprom = part;
    recipe.EepromAtPowerUp = std::move(eeprom);
    return recipe;
}

std::uint32_t EepromWrite(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    return GenericVendorWrite(kDevice, HELPER_REQ_EEPROM, address, 0, static_cast<std::uint32_t>(bytes.size()),
                              bytes.data());
}

ReadResult VendorRead(std::uint32_t request, std::uint32_t value, std::uint32_t index, std::int32_t length)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length));
    std::int32_t got = length;
    const std::uint32_t status = GenericVendorRead(kDevice, request, value, index, &got, buffer.data());
    buffer.resize(static_cast<std::size_t>(std::max(got, 0)));
    return {status, buffer};
}

ReadResult EepromRead(std::uint32_t address, std::int32_t length)
{
    return VendorRead(HELPER_REQ_EEPROM, address, 0, length);
}

bool LoadAndStart(rack::BoardRack& rack)
{
    if (LoadVendAx(kDevice) != kStatusSuccess)
        return false;
    rack.Board(kDevice).Advance(rack::BoardRack::kDefaultHostGap);
    return true;
}

TimedTransfer Control(sim::Board& board, const sim::SetupPacket& setup, std::vector<std::uint8_t> data)
{
    data.resize(std::max<std::size_t>(data.size(), setup.wLength));
    const sim::SimTime start = board.Now();
    TimedTransfer timed{board.Control(setup, data), {}, 0};
    timed.Milliseconds = std::chrono::duration<double, std::milli>(board.Now() - start).count();
    if (setup.IsIn())
        timed.Data.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(timed.Result.Transferred));
    return timed;
}

sim::SetupPacket GetDescriptorSetup(std::uint8_t type, std::uint16_t length)
{
    // The type goes in wValue's high byte.
    return {USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_DEVICE, USB_REQ_GET_DESCRIPTOR,
            static_cast<std::uint16_t>(type << 8), 0, length};
}

sim::SetupPacket DeviceStatusSetup()
{
    return {USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_DEVICE, USB_REQ_GET_STATUS, 0, 0, 2};
}

sim::SetupPacket EepromReadSetup(std::uint16_t address, std::uint16_t length)
{
    return {HELPER_REQTYPE_VENDOR_IN, HELPER_REQ_EEPROM, address, 0, length};
}

sim::SetupPacket EepromWriteSetup(std::uint16_t address, std::uint16_t length)
{
    return {HELPER_REQTYPE_VENDOR_OUT, HELPER_REQ_EEPROM, address, 0, length};
}

} // namespace helper_on_sim
