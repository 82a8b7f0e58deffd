// SPDX-License-Identifier: MIT
// A scriptable device library for unit tests: it implements the four functions of QORVEL.h
// over simple board models, logs every call with its arguments, result and time, and lets a
// test replace the answer to any call.
#pragma once

#include "BoardIds.h"
#include "DeviceLibrary.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace scripted {

enum class Op { GetDevices, QueryDeviceInfo, VendorRead, VendorWrite };

struct Call {
    scripted::Op Op;
    std::uint32_t Device = 0;
    std::uint32_t Request = 0;
    std::uint32_t Value = 0;
    std::uint32_t Index = 0;
    std::int32_t Length = 0;        // bytes asked for (read) or sent (write)
    std::vector<std::uint8_t> Data; // bytes sent (write) or delivered (read)
    bool CountGiven = false;        // QueryDeviceInfo: the count pointer was not null
    std::uint32_t Status = 0;
    std::chrono::steady_clock::time_point When;
};

// An answer that replaces a board's own.
struct Reply {
    std::uint32_t Status = 0;
    std::optional<std::int32_t> Length;            // count to return; default: bytes delivered
    std::optional<std::vector<std::uint8_t>> Data; // bytes a read delivers; default: the board's
};

// A board as the product sees it: a reported product ID, the controller byte (USBCS), RAM
// written over the controller's own request and an EEPROM behind our firmware's.
struct Board {
    std::uint32_t ProductId = board::kOldProductId;
    std::uint32_t QueryStatus = 0;
    std::uint8_t ControllerByte = 0x00;
    std::uint32_t EepromStatus = 0; // status of every EEPROM request, e.g. 9 with no firmware
    std::vector<std::uint8_t> Eeprom = std::vector<std::uint8_t>(256, 0xFF);
    std::map<std::uint16_t, std::uint8_t> Ram; // what RAM writes stored
};

// The product ID in the board's boot header (low byte first), read and written.
std::uint16_t EepromProductId(const Board& board);
void SetEepromProductId(Board& board, std::uint16_t productId);

class ScriptedDevices {
public:
    // The instance the four library functions answer from.
    static ScriptedDevices& Instance();

    // No boards, no log, no script.
    void Clear();
    Board& Plug(std::uint32_t device, Board board = {});
    void Unplug(std::uint32_t device);
    Board& BoardAt(std::uint32_t device);

    // Asked before every call with the call (arguments filled in) and its position in the log;
    // a Reply replaces the board's answer.
    std::function<std::optional<Reply>(const Call&, std::size_t position)> Script;

    const std::vector<Call>& Calls() const { return calls_; }
    // The calls made to one device, in order (GetDevices excluded).
    std::vector<Call> CallsTo(std::uint32_t device) const;

    // Used by the library functions.
    Call& Begin(Call call);
    std::uint32_t DeviceMask() const;
    Board* Find(std::uint32_t device);

private:
    std::map<std::uint32_t, Board> boards_;
    std::vector<Call> calls_;
};

// The four functions answering from ScriptedDevices::Instance(), for a test program's backend.
DeviceLibrary Library();

// Common scripts.
// Makes the call at `position` in the log fail with `status`.
std::function<std::optional<Reply>(const Call&, std::size_t)> FailAt(std::size_t position, std::uint32_t status);

} // namespace scripted
