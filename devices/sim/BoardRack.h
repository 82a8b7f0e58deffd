// SPDX-License-Identifier: MIT
// The product's rack of simulated boards: up to 32 at device indices 0..31, for tests and demos,
// with the device library's calls to them logged and faults that can be set on those calls.
//
// Boards are made from a BoardRecipe (see BoardPresets.h) and stay on the rack until removed:
// Unplug() cuts a board's power and hides it, Replug() powers it up again (a power cycle:
// RAM lost, the EEPROM header read anew). Every slot can be given faults for the device
// library's calls to it, and the rack keeps a log of those calls.
//
// The rack itself is not thread-safe. The simulated device library (SimDevices.cpp) locks
// Mutex() around each call; code that touches the rack while another thread may call the
// library must lock it too.
#pragma once

#include "Board.h"
#include "BoardPresets.h"
#include "ChangeFlag.h"
#include "QORVEL.h"
#include "SimTime.h"
#include "UsbTypes.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rack {

enum class LibraryCall { GetDevices, QueryDeviceInfo, VendorRead, VendorWrite };

// One call of the device library, as it was made and what it returned.
struct CallRecord {
    LibraryCall Call = LibraryCall::GetDevices;
    std::uint32_t Device = 0;
    std::uint32_t Request = 0;
    std::uint32_t Value = 0;
    std::uint32_t Index = 0;
    std::uint32_t Length = 0;       // bytes asked for (read) or sent (write)
    std::vector<std::uint8_t> Data; // bytes received (read) or sent (write)
    std::uint32_t Status = 0;       // the status returned
    std::uint32_t Result = 0;       // GetDevices: the mask; QueryDeviceInfo: the product ID
    std::string Note;               // e.g. the fault applied, or what was found unmodelled
};

// A fault on one call of the device library to a board.
struct CallFault {
    enum class FaultKind {
        FailWithStatus, // the call does nothing and returns `status`
        ShortTransfer,  // only `bytes` bytes move (a short read, or a short write)
        GarbleData,     // the bytes read come back with every bit inverted
        StopAnswering,  // from this call on the board answers nothing (timeouts) until replugged
        Unplug,         // the board is unplugged just before this call
    };
    FaultKind Kind = FaultKind::FailWithStatus;
    std::uint32_t Status = 0;
    std::uint32_t Bytes = 0;
};

class BoardRack {
public:
    static constexpr unsigned kSlots = kDeviceCount;
    // Simulated time a board runs before each transfer, standing for the host's pauses
    // between requests (the product sleeps 20 ms before its first EEPROM request).
    static constexpr sim::SimDuration kDefaultHostGap = std::chrono::milliseconds(20);

    // Makes the board, powers it up, applies the BoardRecipe's after-power-up changes and starts
    // its helper firmware (then lets it run for one host gap). Replaces what was at `index`.
    // Throws std::out_of_range for an index past 31.
    void Plug(unsigned index, const BoardRecipe& recipe);
    void Unplug(unsigned index);
    void Replug(unsigned index);
    void Remove(unsigned index);
    void RemoveAll();

    // Plugged, powered and enumerated: a board that has taken itself off the bus (USBCS.DISCON)
    // or is being enumerated again is absent, at the same index, until the host knows it again.
    bool Present(unsigned index) const;
    std::uint32_t PresentMask() const;
    // Lets every plugged board that is off the bus run for one host gap, as the host's pause
    // before it looks again; the device library calls it before it reports what is present.
    // Throws the first sim::Unmodelled a board met, once every board has run.
    void RunBoardsOffTheBus();
    // Lets every plugged, powered board run for `duration` (BoardClock); a board whose firmware
    // meets a refusal stops (sim::Board::Refusal) and the others run on.
    void RunPluggedBoards(sim::SimDuration duration);
    bool Occupied(unsigned index) const;
    bool Foreign(unsigned index) const;
    const std::string& Name(unsigned index) const;
    // The board for inspection (RAM, registers, EEPROM, settings); throws std::out_of_range
    // for an empty slot.
    sim::Board& Board(unsigned index);

    std::vector<std::uint8_t> Eeprom(unsigned index);
    void WriteEeprom(unsigned index, std::size_t address, std::span<const std::uint8_t> bytes);
    void SilenceEeprom(unsigned index);
    void LosePowerDuringNextEepromWrite(unsigned index, sim::SimDuration into);

    // Makes the device library's `nthCall`-th next call to this board (1 = the next) fail.
    void InjectFault(unsigned index, unsigned nthCall, const CallFault& fault);
    // Makes the next vendor write to this board that no earlier such fault waits for fail: each
    // one made fails one more write. A scan only reads, so these meet an update's writes.
    void FailNextWrite(unsigned index, const CallFault& fault);
    // For the device library: counts one call to the board (a vendor write when `write`) and
    // returns the fault due on it.
    std::optional<CallFault> TakeCall(unsigned index, bool write = false);

    // For the device library: runs the host gap, then one control transfer. An empty slot, an
    // unplugged board or one that is off the bus after the gap gives TransferStatus::NoDevice.
    sim::ControlResult Transfer(unsigned index, const sim::SetupPacket& setup, std::span<std::uint8_t> data);
    void SetHostGap(sim::SimDuration gap) { hostGap_ = gap; }

    // The record of library calls is kept only while a test asks for it: a demo or a station
    // runs for hours, and the record would grow with every call. The count of requests that
    // reached a foreign device is kept always.
    void RecordCalls(bool keep) { keepingLog_ = keep; }
    void Record(CallRecord call);
    // The calls made while RecordCalls(true), since the last ClearLog or RemoveAll.
    const std::vector<CallRecord>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Vendor requests that reached a foreign device.
    unsigned ForeignRequests() const { return foreignRequests_; }

    std::mutex& Mutex() { return mutex_; }
    // Raised whenever a board is plugged, unplugged, replugged or removed: the hot-plug events of
    // the simulated device library (SimDevices.h). Safe from any thread.
    ChangeFlag& Changes() { return changes_; }

private:
    struct Slot {
        std::unique_ptr<sim::Board> Board;
        std::string Name;
        bool Foreign = false;
        bool Plugged = false;
        unsigned Calls = 0;
        std::map<unsigned, CallFault> Faults; // by call number
        std::deque<CallFault> WriteFaults;    // for the next vendor writes, in order
    };

    Slot& SlotAt(unsigned index);
    const Slot& SlotAt(unsigned index) const;

    std::array<Slot, kSlots> slots_;
    std::vector<CallRecord> log_;
    bool keepingLog_ = false;
    unsigned foreignRequests_ = 0;
    sim::SimDuration hostGap_ = kDefaultHostGap;
    std::mutex mutex_;
    ChangeFlag changes_;
};

} // namespace rack
