// SPDX-License-Identifier: MIT
// One simulated board as the emulated bus holds it: the sim::Board behind a lock (umockdev's
// handler thread runs its transfers while the test thread inspects it), what it arrives with,
// and what the host learns of it at enumeration.
#pragma once

#include "Board.h"
#include "BoardPresets.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace usbfs {

class BoardOnBus {
public:
    // The board starts without power.
    explicit BoardOnBus(const rack::BoardRecipe& recipe);

    // Power-up and enumeration at `address`, the way a hub port brings a device up; returns
    // the device descriptor followed by the configuration descriptor, as read from the board
    // (the FX2's default device answers them). On the first power-up the board is then put in
    // the state its BoardRecipe describes (EEPROM changes, helper firmware started).
    std::vector<std::uint8_t> PowerUp(std::uint8_t address);
    void PowerDown();
    bool Powered() const;
    // Fault: endpoint 0 stops answering until the next power-up.
    void StopAnswering();

    // One control transfer on endpoint 0, after the host's pause between requests.
    sim::ControlResult Transfer(const sim::SetupPacket& setup, std::span<std::uint8_t> data);

    bool Foreign() const { return recipe_.Foreign; }
    const std::string& Name() const { return recipe_.Name; }
    sim::UsbIds Ids() const;
    std::vector<std::uint8_t> Eeprom();
    unsigned PowerUps() const;
    // Control transfers that reached the board since it was made.
    unsigned Transfers() const;

private:
    std::vector<std::uint8_t> Descriptor(std::uint8_t type, std::uint16_t length);
    void Arrive();

    const rack::BoardRecipe recipe_;
    mutable std::mutex mutex_;
    sim::Board board_;
    bool arrived_ = false;
    unsigned transfers_ = 0;
};

} // namespace usbfs
