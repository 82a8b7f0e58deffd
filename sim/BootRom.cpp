// SPDX-License-Identifier: MIT
#include "BootRom.h"

#include "Core8051.h"
#include "Fx2Registers.h"

#include <array>

namespace sim {

namespace {

constexpr std::uint8_t kOneByteAddress = 0x50;
constexpr std::uint8_t kTwoByteAddress = 0x51;
constexpr std::uint8_t kIdOnlyHeader = 0xC0;
constexpr std::uint8_t kFirmwareHeader = 0xC2;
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

    std::array<std::uint8_t, 8> readHeader(std::uint8_t address, unsigned addressBytes)
    {
        start(static_cast<std::uint8_t>(address << 1));
        for (unsigned i = 0; i < addressBytes; ++i)
            write(0);
        start(static_cast<std::uint8_t>(address << 1 | 1));
        std::array<std::uint8_t, 8> header{};
        for (std::size_t i = 0; i < header.size(); ++i)
            header[i] = read(i + 1 < header.size());
        stop();
        return header;
    }

private:
    I2cTarget& target_;
    SimTime now_;
};

UsbIds idsFromHeader(const std::array<std::uint8_t, 8>& header)
{
    if (header[0] == kFirmwareHeader)
        throw Unmodelled("C2 (firmware) EEPROM boot loads");
    if (header[0] != kIdOnlyHeader)
        return kDefaultIds;
    auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(header[at] | header[at + 1] << 8); };
    return {word(1), word(3), word(5)};
}

} // namespace

BootOutcome runBootRom(I2cTarget* bus, SimTime now)
{
    if (bus == nullptr)
        return {kDefaultIds, 0, now};
    BootBus boot(*bus, now);
    if (boot.probe(kOneByteAddress)) {
        const auto header = boot.readHeader(kOneByteAddress, 1);
        return {idsFromHeader(header), reg::I2CS_ID0, boot.now()};
    }
    if (boot.probe(kTwoByteAddress)) {
        const auto header = boot.readHeader(kTwoByteAddress, 2);
        return {idsFromHeader(header), reg::I2CS_ID1, boot.now()};
    }
    return {kDefaultIds, 0, boot.now()};
}

} // namespace sim
