// SPDX-License-Identifier: MIT
#include "HelperOnSim.h"

#include "BoardIds.h"
#include "DeviceStatus.h"
#include "QORVEL.h"
#include "VendAxLoader.h"

#include <algorithm>
#include <chrono>

namespace helper_on_sim {

rack::BoardRecipe HeldBoard(const sim::EepromPart& part, std::vector<std::uint8_t> eeprom)
{
    rack::BoardRecipe recipe;
    recipe.name = "held";
    recipe.settings.chip.variant = sim::Fx2Variant::Fx2;
    recipe.settings.eeprom = part;
    recipe.eepromAtPowerUp = std::move(eeprom);
    return recipe;
}

std::uint32_t EepromWrite(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    return GenericVendorWrite(kDevice, board::kEepromRequest, address, 0, static_cast<std::uint32_t>(bytes.size()),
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
    return VendorRead(board::kEepromRequest, address, 0, length);
}

bool LoadAndStart(rack::BoardRack& bench)
{
    if (LoadVendAx(kDevice) != kStatusSuccess)
        return false;
    bench.board(kDevice).advance(rack::BoardRack::kDefaultHostGap);
    return true;
}

TimedTransfer Control(sim::Board& board, const sim::SetupPacket& setup, std::vector<std::uint8_t> data)
{
    data.resize(std::max<std::size_t>(data.size(), setup.wLength));
    const sim::SimTime start = board.now();
    TimedTransfer timed{board.control(setup, data), {}, 0};
    timed.milliseconds = std::chrono::duration<double, std::milli>(board.now() - start).count();
    if (setup.isIn())
        timed.data.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(timed.result.transferred));
    return timed;
}

} // namespace helper_on_sim
