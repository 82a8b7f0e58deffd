// SPDX-License-Identifier: MIT
// One KV-4810-like board: an FX2 and, optionally, a boot EEPROM on its I2C bus, with power,
// the boot ROM and the host's side of endpoint 0. The board's simulated time advances only
// when the host talks to it or advance() is called, which keeps every run the same.
#pragma once

#include "DefaultDevice.h"
#include "Eeprom24.h"
#include "Fx2Chip.h"
#include "SimTime.h"
#include "UsbTypes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sim {

struct BoardSettings {
    ChipSettings chip;
    std::optional<EepromPart> eeprom;  // none: nothing on the I2C bus
};

class Board {
public:
    // A transfer the firmware has not finished by then fails as the host's timeout would.
    static constexpr SimDuration kTransferTimeout = std::chrono::milliseconds(1000);
    // How often the host retries a NAKed token of a transfer the firmware serves.
    static constexpr SimDuration kHostPollInterval = std::chrono::microseconds(10);
    // Bus time of a transfer the USB core answers by itself (one high-speed microframe).
    static constexpr SimDuration kCoreTransferTime = std::chrono::microseconds(125);

    // The board starts without power; `eepromContents` is ignored without an EEPROM.
    Board(const BoardSettings& settings, std::vector<std::uint8_t> eepromContents);
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Power-up: RAM holds a pseudo-random pattern that differs per power-up but not per run
    // (firmware that assumes zeroed RAM fails as on the chip), the core is held in reset and
    // the boot ROM reads the EEPROM header.
    void powerUp();
    // Power off (unplug): RAM and register state are lost, a running EEPROM write cycle is cut.
    void powerDown();
    bool powered() const { return chip_ != nullptr; }
    unsigned powerUps() const { return powerUps_; }
    // The identity from the last power-up.
    const UsbIds& ids() const { return ids_; }

    // One control transfer; `data` holds at least wLength bytes (read into or sent from).
    ControlResult control(const SetupPacket& setup, std::span<std::uint8_t> data);
    void advance(SimDuration duration);
    SimTime now() const;

    const BoardSettings& settings() const { return settings_; }
    // Only while powered.
    Fx2Chip& chip();
    Eeprom24* eeprom() { return eeprom_ ? eeprom_.get() : nullptr; }

    // Fault: the board stops answering on endpoint 0 (every transfer times out) until the next
    // power-up.
    void stopAnswering() { answering_ = false; }
    // Fault: power is lost `into` the next EEPROM write cycle.
    void losePowerDuringNextEepromWrite(SimDuration into) { powerCutInto_ = into; }

private:
    void runTo(SimTime until);
    ControlResult firmwareLoad(const SetupPacket& setup, std::span<std::uint8_t> data);
    ControlResult firmwareServed(const SetupPacket& setup, std::span<std::uint8_t> data);
    std::vector<std::uint8_t> powerUpRam() const;

    BoardSettings settings_;
    std::unique_ptr<Eeprom24> eeprom_;
    std::unique_ptr<Fx2Chip> chip_;
    DefaultDevice defaultDevice_{UsbIds{}};
    UsbIds ids_{};
    unsigned powerUps_ = 0;
    SimTime offTime_{};
    bool answering_ = true;
    std::optional<SimDuration> powerCutInto_;
    std::optional<SimTime> powerCutAt_;
};

} // namespace sim
