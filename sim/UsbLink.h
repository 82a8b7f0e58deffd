// SPDX-License-Identifier: MIT
// The FX2's connection to its host port, seen from the chip: the D+ pull-up that USBCS.DISCON
// switches off (FX2 TRM §3.6; DISCON is 0, connected, from power-up) and what the host does
// each time the pull-up comes on. It waits for the attach to settle, then drives a bus reset
// for at least 10 ms; the chip raises URES at the onset of the reset (TRM §4.4.2.4) and,
// once the high-speed handshake inside the reset has run, HSGRANT (TRM §4.4.2.5). After the
// reset and its recovery time the host enumerates the board (the Board does that part).
#pragma once

#include "SimTime.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace sim {

class UsbLink {
public:
    // The host's attach debounce before it resets a newly seen device (USB 2.0 §7.1.7.3).
    static constexpr SimDuration kAttachDebounce = std::chrono::milliseconds(100);
    // From the onset of the reset to the high-speed grant: the device's chirp K (at least
    // 1 ms) and the hub's K-J-K-J-K-J answer (40-60 us each) of the USB 2.0 handshake.
    static constexpr SimDuration kHighSpeedHandshake = std::chrono::microseconds(1400);
    // The reset lasts at least 10 ms (TRM §4.4.2.4); the host then leaves 10 ms of recovery
    // (USB 2.0 §7.1.7.5) before its first request.
    static constexpr SimDuration kResetLength = std::chrono::milliseconds(10);
    static constexpr SimDuration kResetRecovery = std::chrono::milliseconds(10);

    enum class State {
        Detached,     // pull-up off: the host sees nothing
        Debouncing,   // pull-up on, the host has not reset the device yet
        Resetting,    // bus reset; high speed not granted yet
        Granted,      // bus reset or its recovery, past the high-speed handshake
        AwaitingHost, // ready to be enumerated
        Enumerating,
        Enumerated, // the host knows the device: requests reach it
        Failed,     // the host gave up enumerating it
    };

    struct Chip {
        std::function<void()> BusReset;       // onset of a bus reset
        std::function<void()> HighSpeedGrant; // the handshake granted high speed
    };

    // `highSpeedPort`: whether the port answers the chip's chirp; without, no grant comes and
    // the link stays at full speed.
    explicit UsbLink(Chip chip, bool highSpeedPort = true) : chip_(std::move(chip)), highSpeedPort_(highSpeedPort) {}

    void Attach(SimTime now);
    void Detach();
    // Applies the transitions due by `now`.
    void Update(SimTime now);
    std::optional<SimTime> NextEvent() const;

    State CurrentState() const { return state_; }
    bool HighSpeed() const
    {
        return highSpeedPort_ && state_ != State::Detached && state_ != State::Debouncing && state_ != State::Resetting;
    }
    // Counts attachments, so that a host can tell whether the device it enumerates has left
    // the bus meanwhile.
    std::uint64_t Attachments() const { return attachments_; }

    void BeginEnumeration() { state_ = State::Enumerating; }
    void EndEnumeration(bool succeeded) { state_ = succeeded ? State::Enumerated : State::Failed; }

private:
    Chip chip_;
    bool highSpeedPort_;
    State state_ = State::Detached;
    SimTime attachedAt_{};
    std::uint64_t attachments_ = 0;
};

} // namespace sim
