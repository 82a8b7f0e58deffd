// SPDX-License-Identifier: MIT
// How long a look at a board may wait for its answer. The scan runs on the window's thread
// once a second, and a working FX2 answers its reads within a millisecond, so a board whose
// endpoint 0 has gone silent must not cost the full control timeout in every cycle:
// - each scan (from one GetDevices to the next) may wait kScanBudget in all for boards that do
//   not answer; a look gets what is left of it, but never less than kShortestWait;
// - a board that let a look time out is answered "timed out" at once for a quiet period,
//   kFirstQuiet after its first silence, doubling with each further one up to kLongestQuiet,
//   until it re-enumerates or an update session starts on it.
// Time points are passed in, so the rules can be checked without waiting.
#pragma once

#include "SlotTable.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace qorvel_usb {

class ProbeTimeouts {
public:
    using Clock = std::chrono::steady_clock;
    using Wait = std::chrono::milliseconds;

    // Less than a third of the window's one-second period, so a scan with one silent board
    // still leaves the window time to handle input.
    static constexpr Wait kScanBudget{200};
    // Ten times what a working FX2 needs behind a busy hub (its controller answers request
    // 0xA0 itself, and our firmware reads two EEPROM bytes in well under a millisecond), and
    // short enough that 32 silent boards met in one scan cost about half a second in all.
    static constexpr Wait kShortestWait{10};
    static constexpr std::chrono::seconds kFirstQuiet{10};
    static constexpr std::chrono::seconds kLongestQuiet{80};

    // A board is known by its slot and the USB address of its present enumeration.
    struct Board {
        std::uint32_t Slot;
        std::uint8_t Address;
    };

    // GetDevices: a new scan starts with the whole budget.
    void StartScan();
    // The timeout to give a look at the board now, or nothing while it is quiet: then the
    // look is answered "timed out" without being sent.
    std::optional<Wait> WaitFor(const Board& board, Clock::time_point now) const;
    // The look given `waited` got no answer: the budget shrinks and the board falls quiet.
    void TimedOut(const Board& board, Wait waited, Clock::time_point now);
    // The slot's board left, re-enumerated or is being updated: it is looked at afresh.
    void Forget(std::uint32_t slot);

private:
    struct Silence {
        std::uint8_t Address = 0;
        unsigned Count = 0;
        Clock::time_point QuietUntil;
    };

    const Silence* SilenceOf(const Board& board) const;

    std::array<std::optional<Silence>, SlotTable::kSlotCount> silences_;
    Wait budget_ = kScanBudget;
};

} // namespace qorvel_usb
