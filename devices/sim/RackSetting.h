// SPDX-License-Identifier: MIT
// Which simulated boards the simulated QORVEL.dll offers, written as a short text such as
// "old@0,new@2,corrupt@5": one entry per board, kind@index, then optional ":"-separated
// options: the EEPROM part (24c02, the default, or 24c64) and standing faults:
//   fail-load=S      every firmware write (request 0xA0) fails with status S
//   fail-write=S     every header write (request 0xA2, more than one byte) fails with status S
//   fail-readback=S  every EEPROM read at address 0 fails with status S
//   mismatch         every EEPROM read at address 0 comes back with its bits inverted
// A fault followed by "*N" hits only the first N such calls, e.g. fail-write=9*1. The option
// "replug" has the board unplugged and plugged back in at the first look at the boards (GetDevices)
// after a header write reached it, as a user at a station replugs each board written.
// The simulated QORVEL.dll and the demo read the same setting (SimulatedRack.h).
// Entries are separated by commas, spaces or line breaks; "#" starts a comment to the line's end.
#pragma once

#include "BoardKinds.h"
#include "Eeprom24.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rack {

// The calls a standing fault hits.
enum class FaultTarget { FirmwareLoad, HeaderWrite, ReadBack };

struct StandingFault {
    FaultTarget Target = FaultTarget::HeaderWrite;
    bool Garble = false;           // garble the bytes instead of failing the call
    std::uint32_t Status = 0;      // the status a failing call returns
    std::optional<unsigned> Times; // how many calls it hits; none: all of them
};

struct BoardSetting {
    unsigned Index = 0;
    const BoardKind* Kind = nullptr; // never null in a parsed setting
    sim::EepromPart Part = sim::k24C02;
    std::vector<StandingFault> Faults;
    bool Replug = false;
};

// Bounds on what a setting may cost, whatever lies in the file: a whole rack of 32 boards with
// every option and a comment each fits many times over in the bytes read, and a user reads the
// first few errors of a garbled file, not all of them.
inline constexpr std::size_t kMaxSettingBytes = 64 * 1024;
inline constexpr std::size_t kMaxErrors = 16;

struct RackSetting {
    std::vector<BoardSetting> Boards;
    // One line per entry or option that was not understood, up to kMaxErrors; then one line that
    // counts the rest, and one before all that says the text was cut at kMaxSettingBytes.
    std::vector<std::string> Errors;
};

// What the library and the demo offer when nothing is set: one board of each class a user meets.
inline constexpr char kDefaultRack[] = "old@0,new@2,corrupt@5";

// Reads a rack setting. Entries that are not understood are left out and named in `errors`;
// a later entry for an index replaces an earlier one. Of a text longer than kMaxSettingBytes,
// the whole entries within them are read.
RackSetting ParseRackSetting(std::string_view text);

// The first kMaxSettingBytes + 1 bytes of a setting file (one more than is parsed, so that the
// parser says the text was cut); nothing when it cannot be opened.
std::optional<std::string> ReadRackFile(const std::filesystem::path& path);

// One vendor request as the library is asked to send it.
struct VendorRequest {
    bool Write = false;
    std::uint32_t Request = 0;
    std::uint32_t Value = 0;
    std::uint32_t Length = 0;
    // A header write went to the board since its firmware was last loaded: a read of the header
    // now is the read-back, not the read of what the header held before.
    bool AfterHeaderWrite = false;
};

// True when `fault` is aimed at requests like `call`.
bool Hits(const StandingFault& fault, const VendorRequest& call);

// Whether a header write has gone to a board since its firmware was last loaded, once `call`
// has, given whether one had before.
bool HeaderWrittenAfter(const VendorRequest& call, bool before);

} // namespace rack
