// SPDX-License-Identifier: MIT
#include "BootRom.h"

#include "Core8051.h"
#include "Fx2Registers.h"
#include "fx2_boot.h"

#include <array>

namespace sim {

namespace {

using BootHeader = std::array<std::uint8_t, BOOT_HEADER_LENGTH>;
// The boot ROM reads at 100 kHz: 9 bit times a byte.
constexpr SimDuration kByteTime = std::chrono::microseconds(90);
constexpr SimDuration kStopTime = std::chrono::microseconds(10);

class BootBus {
public:
    BootBus(I2cTarget& target, SimTime now) : target_(target), now_(now) {}

    bool Start(std::uint8_t addressByte) { return target_.Start(addressByte, now_ += kByteTime); }
    void Write(std::uint8_t byte) { target_.Write(byte, now_ += kByteTime); }
    std::uint8_t Read(bool masterAcks) { return target_.Read(masterAcks, now_ += kByteTime); }
    void Stop() { target_.Stop(now_ += kStopTime); }
    SimTime Now() const { return now_; }

    // The probe is a current-address read of one byte.
    bool Probe(std::uint8_t address)
    {
        const bool found = Start(static_cast<std::uint8_t>(address << 1 | 1));
        if (found)
            Read(false);
        Stop();
        return found;
    }

    BootHeader ReadHeader(std::uint8_t address, unsigned addressBytes)
    {
        Start(static_cast<std::uint8_t>(address << 1));
        for (unsigned i = 0; i < addressBytes; ++i)
            Write(0);
        Start(static_cast<std::uint8_t>(address << 1 | 1));
        BootHeader header{};
        for (std::size_t i = 0; i < header.size(); ++i)
            header[i] = Read(i + 1 < header.size());
        Stop();
        return header;
    }

private:
    I2cTarget& target_;
    SimTime now_;
};

UsbIds IdsFromHeader(const BootHeader& header)
{
    if (header[BOOT_MARKER_OFFSET] == BOOT_MARKER_FIRMWARE)
        throw Unmodelled("C2 (firmware) EEPROM boot loads");
    if (header[BOOT_MARKER_OFFSET] != BOOT_MARKER_IDS)
        return kDefaultIds;
    auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(header[at] | header[at + 1] << 8); };
    return {word(BOOT_VID_OFFSET), word(BOOT_PID_OFFSET), word(BOOT_DID_OFFSET)};
}

} // namespace

std::vector<std::uint8_t> BootHeader(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t deviceId)
{
    auto low = [](std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
    auto high = [](std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); };
    return {BOOT_MARKER_IDS, low(vendorId), high(vendorId), low(productId),
            high(productId), low(deviceId), high(deviceId), 0x00};
}

BootOutcome RunBootRom(I2cTarget* bus, SimTime now)
{
    if (bus == nullptr)
        return {kDefaultIds, 0, now};
    BootBus boot(*bus, now);
    if (boot.Probe(EEPROM_I2C_ONE_BYTE_ADDR)) {
        const auto header = boot.ReadHeader(EEPROM_I2C_ONE_BYTE_ADDR, 1);
        return {IdsFromHeader(header), fx2::reg::I2CS_ID0, boot.Now()};
    }
    if (boot.Probe(EEPROM_I2C_TWO_BYTE_ADDR)) {
        const auto header = boot.ReadHeader(EEPROM_I2C_TWO_BYTE_ADDR, 2);
        return {IdsFromHeader(header), fx2::reg::I2CS_ID1, boot.Now()};
    }
    return {kDefaultIds, 0, boot.Now()};
}

} // namespace sim
