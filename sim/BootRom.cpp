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

    bool start(std::uint8_t addressByte) { return target_.start(addressByte, now_ += kByteTime); }
    void write(std::uint8_t byte) { target_.write(byte, now_ += kByteTime); }
    std::uint8_t read(bool masterAcks) { return target_.read(masterAcks, now_ += kByteTime); }
    void stop() { target_.stop(now_ += kStopTime); }
    SimTime now() const { return now_; }

    // The probe is a current-address read of one byte.
    bool probe(std::uint8_t address)
    {
        const bool found = start(static_cast<std::uint8_t>(address << 1 | 1));
        if (found)
            read(false);
        stop();
        return found;
    }

    BootHeader readHeader(std::uint8_t address, unsigned addressBytes)
    {
        start(static_cast<std::uint8_t>(address << 1));
        for (unsigned i = 0; i < addressBytes; ++i)
            write(0);
        start(static_cast<std::uint8_t>(address << 1 | 1));
        BootHeader header{};
        for (std::size_t i = 0; i < header.size(); ++i)
            header[i] = read(i + 1 < header.size());
        stop();
        return header;
    }

private:
    I2cTarget& target_;
    SimTime now_;
};

UsbIds idsFromHeader(const BootHeader& header)
{
    if (header[BOOT_MARKER_OFFSET] == BOOT_MARKER_FIRMWARE)
        throw Unmodelled("C2 (firmware) EEPROM boot loads");
    if (header[BOOT_MARKER_OFFSET] != BOOT_MARKER_IDS)
        return kDefaultIds;
    auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(header[at] | header[at + 1] << 8); };
    return {word(BOOT_VID_OFFSET), word(BOOT_PID_OFFSET), word(BOOT_DID_OFFSET)};
}

} // namespace

std::vector<std::uint8_t> bootHeader(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t deviceId)
{
    auto low = [](std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
    auto high = [](std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); };
    return {BOOT_MARKER_IDS, low(vendorId), high(vendorId), low(productId),
            high(productId), low(deviceId), high(deviceId), 0x00};
}

BootOutcome runBootRom(I2cTarget* bus, SimTime now)
{
    if (bus == nullptr)
        return {kDefaultIds, 0, now};
    BootBus boot(*bus, now);
    if (boot.probe(EEPROM_I2C_ONE_BYTE_ADDR)) {
        const auto header = boot.readHeader(EEPROM_I2C_ONE_BYTE_ADDR, 1);
        return {idsFromHeader(header), fx2::reg::I2CS_ID0, boot.now()};
    }
    if (boot.probe(EEPROM_I2C_TWO_BYTE_ADDR)) {
        const auto header = boot.readHeader(EEPROM_I2C_TWO_BYTE_ADDR, 2);
        return {idsFromHeader(header), fx2::reg::I2CS_ID1, boot.now()};
    }
    return {kDefaultIds, 0, boot.now()};
}

} // namespace sim
