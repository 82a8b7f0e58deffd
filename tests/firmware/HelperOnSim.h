// SPDX-License-Identifier: MIT
// The helper firmware on one simulated board of the rack, driven through the simulated device
// library as the product drives it, or through the board's endpoint 0 directly.
#pragma once

#include "BoardRack.h"

#include <cstdint>
#include <vector>

namespace helper_on_sim {

constexpr unsigned kDevice = 5;

// A board held by the simulated device library at kDevice, on the smallest FX2 (the RAM the
// helper firmware must fit), with the given EEPROM part and contents.
rack::BoardRecipe HeldBoard(const sim::EepromPart& part, std::vector<std::uint8_t> eeprom);

std::uint32_t EepromWrite(std::uint32_t address, const std::vector<std::uint8_t>& bytes);

struct ReadResult {
    std::uint32_t Status;
    std::vector<std::uint8_t> Bytes;
};

ReadResult VendorRead(std::uint32_t request, std::uint32_t value, std::uint32_t index, std::int32_t length);
ReadResult EepromRead(std::uint32_t address, std::int32_t length);

// LoadVendAx, then the pause the product makes before its first EEPROM request, during which
// the firmware starts; false when the load failed.
bool LoadAndStart(rack::BoardRack& rack);

// One control transfer straight to the board's endpoint 0 (no host gap before it), with the
// simulated time it took from the SETUP to its end.
struct TimedTransfer {
    sim::ControlResult Result;
    std::vector<std::uint8_t> Data; // IN: the bytes received
    double Milliseconds;
};

TimedTransfer Control(sim::Board& board, const sim::SetupPacket& setup, std::vector<std::uint8_t> data = {});

// Setups for Control: chapter 9's GET_DESCRIPTOR and the device's GET_STATUS, and our EEPROM
// request each way.
sim::SetupPacket GetDescriptorSetup(std::uint8_t type, std::uint16_t length);
sim::SetupPacket DeviceStatusSetup();
sim::SetupPacket EepromReadSetup(std::uint16_t address, std::uint16_t length);
sim::SetupPacket EepromWriteSetup(std::uint16_t address, std::uint16_t length);

} // namespace helper_on_sim
