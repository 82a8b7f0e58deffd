// SPDX-License-Identifier: MIT
// A 24xx-series I2C EEPROM (fx2-notes §6): byte and page writes with wrap-around inside the
// page, an internal write cycle started by STOP during which the part acknowledges nothing,
// current-address, random and sequential reads; a byte the master does not acknowledge ends a
// read.
#pragma once

#include "I2cTarget.h"
#include "SimTime.h"
#include "fx2_boot.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace sim {

struct EepromPart {
    std::string_view Name;
    std::size_t Size;        // bytes, a power of two
    std::size_t PageSize;    // bytes, a power of two
    unsigned AddressBytes;   // word-address bytes after the control byte
    std::uint8_t BusAddress; // 7-bit address, set by the A2..A0 straps
};

// The FX2 boot ROM looks for a one-byte-address part at 0x50 and a two-byte one at 0x51.
inline constexpr EepromPart k24C02{"24C02", 256, 8, 1, EEPROM_I2C_ONE_BYTE_ADDR};
inline constexpr EepromPart k24C64{"24C64", 8192, 32, 2, EEPROM_I2C_TWO_BYTE_ADDR};

class Eeprom24 final : public I2cTarget {
public:
    // tWR, the datasheets' maximum for both parts.
    static constexpr SimDuration kWriteCycle = std::chrono::milliseconds(5);

    // `contents` is padded with 0xFF (erased) or cut to the part's size.
    Eeprom24(const EepromPart& part, std::vector<std::uint8_t> contents);

    const EepromPart& Part() const { return part_; }
    // What the array holds, including the bytes of a write cycle still running.
    std::span<const std::uint8_t> Contents() const { return memory_; }
    void Store(std::size_t address, std::span<const std::uint8_t> bytes);

    // A dead or missing part acknowledges nothing.
    void SetResponding(bool responding) { responding_ = responding; }
    bool Responding() const { return responding_; }
    bool Writing(SimTime now) const { return now < writeCycleEnd_; }
    // Called with the start time of every internal write cycle.
    void SetWriteCycleListener(std::function<void(SimTime)> listener) { writeCycleListener_ = std::move(listener); }
    // Power lost at `now`: the write cycle programs the loaded bytes one after another in equal
    // slices of tWR, so the bytes whose slice ended before the cut hold the new value and the
    // others keep the old one. Bus state is lost too.
    void LosePower(SimTime now);

    bool Start(std::uint8_t addressByte, SimTime now) override;
    bool Write(std::uint8_t byte, SimTime now) override;
    std::uint8_t Read(bool masterAcks, SimTime now) override;
    void Stop(SimTime now) override;

private:
    enum class Phase { Idle, WordAddress, Writing, Reading };
    struct LoadedByte {
        std::size_t Address;
        std::uint8_t OldValue;
    };

    void Load(std::uint8_t byte);
    void BeginWriteCycle(SimTime now);

    EepromPart part_;
    std::vector<std::uint8_t> memory_;
    bool responding_ = true;
    Phase phase_ = Phase::Idle;
    std::size_t pointer_ = 0;
    std::size_t wordAddress_ = 0;
    unsigned wordAddressBytesSeen_ = 0;
    std::vector<std::uint8_t> pageBuffer_;
    std::vector<std::size_t> loadOrder_;  // page offsets in the order they were first loaded
    std::vector<LoadedByte> programming_; // the bytes of the running write cycle, in order
    SimTime writeCycleStart_{};
    SimTime writeCycleEnd_{};
    std::function<void(SimTime)> writeCycleListener_;
};

} // namespace sim
