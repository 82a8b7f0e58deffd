// SPDX-License-Identifier: MIT
// One board: an FX2 and, optionally, a boot EEPROM on its I2C bus, with power, the boot ROM
// and the host's side of the USB connection and of endpoint 0. The board's simulated time
// advances only when the host talks to it or Advance() is called, which keeps every run the
// same.
//
// Each time the chip connects (at power-up, and when firmware clears USBCS.DISCON) the host
// resets the board and enumerates it: GET_DESCRIPTOR for the device and the configuration,
// SET_ADDRESS and SET_CONFIGURATION, answered by the Default USB Device or, with USBCS.RENUM
// set, by the firmware. Until that is done, and while the board is disconnected, the board is
// not on the bus and requests to it find no device.
//
// The USB core serves request 0xA0 and SET_ADDRESS itself whoever has endpoint 0. With
// RENUM=1 every request but SET_ADDRESS still reaches the firmware as SUDAV, 0xA0 included
// (EZ-USB TRM 7.2, Table 7-2): the firmware runs on during the core's transfer. The manual
// does not say what a STALL the firmware writes meanwhile does to the core's transfer;
// deployed firmware stalls every vendor request it does not know, 0xA0 included, while its
// hosts read and write RAM through 0xA0 and check every byte (fx2-notes §1). So the transfer
// completes, and the STALL is only counted (CoreTransferStalls()).
#pragma once

#include "DefaultDevice.h"
#include "Eeprom24.h"
#include "Fx2Chip.h"
#include "SimTime.h"
#include "UsbTypes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim {

// A board's own choices: its chip (ChipSettings) and which EEPROM sits on the I2C bus. The
// timings of the host and the USB core below are the simulator's.
struct BoardSettings {
    ChipSettings Chip;
    std::optional<EepromPart> Eeprom; // none: nothing on the I2C bus
};

class Board {
public:
    // A transfer the firmware has not finished by then fails as the host's timeout would.
    static constexpr SimDuration kTransferTimeout = std::chrono::milliseconds(1000);
    // The host's timeout is its own choice: one shorter than the firmware's work makes the host
    // give a transfer up while the firmware still serves it, and send the next SETUP.
    void SetTransferTimeout(SimDuration timeout) { transferTimeout_ = timeout; }
    // How often the host retries a NAKed token of a transfer the firmware serves.
    static constexpr SimDuration kHostPollInterval = std::chrono::microseconds(10);
    // Bus time of a transfer the USB core answers by itself (one high-speed microframe).
    static constexpr SimDuration kCoreTransferTime = std::chrono::microseconds(125);

    // The board starts without power; `eepromContents` is ignored without an EEPROM.
    Board(const BoardSettings& settings, std::vector<std::uint8_t> eepromContents);
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Power-up: RAM and scratch RAM hold a pseudo-random pattern that differs per power-up but
    // not per run (firmware that assumes zeroed RAM fails as on the chip), the core is held in
    // reset and the boot ROM reads the EEPROM header.
    void PowerUp();
    // Power off (unplug): RAM and register state are lost, a running EEPROM write cycle is cut.
    void PowerDown();
    bool Powered() const { return chip_ != nullptr; }
    unsigned PowerUps() const { return powerUps_; }
    // The identity from the last enumeration (from the power-up before the first one).
    const UsbIds& Ids() const { return ids_; }
    // True when the host has enumerated the board since it last connected.
    bool OnBus() const;
    // How many times the board has connected to the host since it was made, over all its
    // power-ups: a board seen on the bus twice with the same count has not left it between.
    std::uint64_t Connections() const;
    // Why the last enumeration failed; empty when it did not.
    const std::string& EnumerationFailure() const { return enumerationFailure_; }

    // One control transfer; `data` holds at least wLength bytes (read into or sent from). A
    // board that has just connected is enumerated first; one off the bus gives NoDevice.
    ControlResult Control(const SetupPacket& setup, std::span<std::uint8_t> data);
    void Advance(SimDuration duration);
    SimTime Now() const;
    // Runs a board whose connection is on its way (attach, bus reset, recovery) to the end of
    // its enumeration; nothing for a board on the bus or disconnected.
    void SettleConnection();

    const BoardSettings& Settings() const { return settings_; }
    // Only while powered.
    Fx2Chip& Chip();
    Eeprom24* Eeprom() { return eeprom_ ? eeprom_.get() : nullptr; }

    // What the firmware met that the simulator does not model (the register or instruction,
    // the PC and the last instructions), since the last power-up; empty when nothing. The core
    // then stops and the board answers nothing more until it is powered up again; the refusal
    // is also thrown (sim::Unmodelled) to whoever was running the board then.
    const std::string& Refusal() const { return refusal_; }

    // Core-served transfers (0xA0, SET_ADDRESS) during which the firmware wrote a STALL, since
    // the board was made; the transfers themselves completed.
    unsigned CoreTransferStalls() const { return coreTransferStalls_; }

    // Fault: the board stops answering on endpoint 0 (every transfer times out) until the next
    // power-up.
    void StopAnswering() { answering_ = false; }
    // Fault: power is lost `into` the next EEPROM write cycle.
    void LosePowerDuringNextEepromWrite(SimDuration into) { powerCutInto_ = into; }

private:
    void RunTo(SimTime until);
    void Enumerate();
    std::string EnumerationStep(std::uint8_t request, std::uint16_t value, std::span<std::uint8_t> data);
    ControlResult Transfer(const SetupPacket& setup, std::span<std::uint8_t> data);
    ControlResult CoreServed(const std::function<std::size_t()>& moveData);
    std::size_t FirmwareLoad(const SetupPacket& setup, std::span<std::uint8_t> data);
    ControlEndpoint::Progress ServiceEndpoint0(const SetupPacket& setup, std::span<std::uint8_t> data,
                                               std::size_t& done);
    ControlResult FirmwareServed(const SetupPacket& setup, std::span<std::uint8_t> data);
    std::vector<std::uint8_t> PowerUpPattern(std::size_t size) const;
    void LosePower(SimTime at);
    [[noreturn]] void Refuse(const Unmodelled& refusal);

    BoardSettings settings_;
    std::unique_ptr<Eeprom24> eeprom_;
    std::unique_ptr<Fx2Chip> chip_;
    DefaultDevice defaultDevice_{UsbIds{}};
    UsbIds bootIds_{};
    UsbIds ids_{};
    std::uint8_t lastAddress_ = 0;
    std::string enumerationFailure_;
    std::string refusal_;
    unsigned powerUps_ = 0;
    unsigned coreTransferStalls_ = 0;
    SimDuration transferTimeout_ = kTransferTimeout;
    std::uint64_t connectionsBefore_ = 0; // of the power-ups before this one
    SimTime offTime_{};
    bool answering_ = true;
    std::optional<SimDuration> powerCutInto_;
    std::optional<SimTime> powerCutAt_;
};

} // namespace sim
