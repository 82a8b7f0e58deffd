// SPDX-License-Identifier: MIT
// Writes the new USB identity into a board's boot EEPROM, and wipes it after a failure.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

class HeaderGuard;

// The FX2 boot header for a C0 load: marker, vendor 0x2E61, product 0xD107, device 0x0000,
// configuration byte 0; 16-bit fields low byte first.
inline constexpr std::array<std::uint8_t, 8> IDHeader{0xC0, 0x61, 0x2E, 0x07, 0xD1, 0x00, 0x00, 0x00};

// The step of UpdateID that failed, by the numbers the update log and --json show. Success has no
// stage of its own: it is code 0 under the number of the header write, as the log shows it, so
// ask a result Succeeded() or FailedAt(stage), never its Stage alone.
enum class UpdateStage : std::uint32_t {
    HeaderWrite = 0,
    ReadBack = 1,
    FirmwareLoad = 2,
    Mismatch = 255,
};

// The step that failed, and the library status it failed with (1 for a mismatch).
struct UpdateResult {
    UpdateStage Stage;
    std::uint32_t Code;

    // Stage as a number, as the log and --json show it.
    std::uint32_t StageNumber() const { return static_cast<std::uint32_t>(Stage); }
    // Code in the low half, Stage in the high half; 0 is the only success.
    std::uint64_t Value() const { return (std::uint64_t{StageNumber()} << 32) | Code; }
    bool Succeeded() const { return Value() == 0; }
    bool FailedAt(UpdateStage stage) const { return !Succeeded() && Stage == stage; }
};

// The pause before and after each EEPROM write, so that a write cycle is over before the next
// request; UpdateID makes two of them.
inline constexpr std::chrono::milliseconds kEepromPause{20};
inline constexpr std::chrono::milliseconds kUpdateIDPauses = 2 * kEepromPause;

// What UpdateID returns when the header is written and reads back equal: no status under the
// number of the header write.
inline constexpr UpdateResult kUpdateSucceeded{UpdateStage::HeaderWrite, 0};

// The code of a mismatch, which no library status stands behind.
inline constexpr std::uint32_t kMismatchCode = 1;

// Loads the helper firmware, writes IDHeader at EEPROM address 0, reads it back and compares.
// Returns kUpdateSucceeded on success; {2, status} when the load failed (nothing sent to the EEPROM),
// {0, status} when the header write failed, {1, status} when the read-back failed, and
// {255, 1} when the header read back is short or differs. Pauses 20 ms after the load and
// 20 ms after the header write, so the EEPROM's write cycle is over before the read.
UpdateResult UpdateID(std::uint32_t device);

// UpdateID as the update road runs it: after the load, `guard` reads the header about to be
// replaced and judges the board (HeaderGuard.h); a board it refuses is sent no header and gives
// {0, kStatusNotKv4810}. The header read back is noted in `guard`.
UpdateResult UpdateID(std::uint32_t device, HeaderGuard& guard);

// Writes 0x00 over the header's first byte, so the board comes up as the bare controller
// (which the program lists and can update) instead of with a half-written identity.
// Pauses 20 ms before and after; the write's status is not reported.
void EraseID(std::uint32_t device);

// EraseID, returning the write's status (0 when the byte was delivered), for the update log.
std::uint32_t EraseIDStatus(std::uint32_t device);
