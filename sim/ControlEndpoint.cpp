// SPDX-License-Identifier: MIT
#include "ControlEndpoint.h"

#include "Core8051.h"
#include "Fx2Registers.h"

#include <algorithm>

namespace sim {

bool ControlEndpoint::Owns(std::uint16_t address)
{
    return (address >= fx2::reg::EP0BUF_FIRST && address <= fx2::reg::EP0BUF_LAST) ||
           (address >= fx2::reg::SETUPDAT_FIRST && address <= fx2::reg::SETUPDAT_LAST) || address == fx2::reg::EP0BCH ||
           address == fx2::reg::EP0BCL || address == fx2::reg::EP0CS || address == fx2::reg::SUDPTRH ||
           address == fx2::reg::SUDPTRL || address == fx2::reg::SUDPTRCTL;
}

std::uint8_t ControlEndpoint::Read(std::uint16_t address) const
{
    if (address >= fx2::reg::EP0BUF_FIRST && address <= fx2::reg::EP0BUF_LAST)
        return buffer_[address - fx2::reg::EP0BUF_FIRST];
    if (address >= fx2::reg::SETUPDAT_FIRST && address <= fx2::reg::SETUPDAT_LAST)
        return setupData_[address - fx2::reg::SETUPDAT_FIRST];
    switch (address) {
    case fx2::reg::EP0BCH: return byteCountHigh_;
    case fx2::reg::EP0BCL: return byteCountLow_;
    case fx2::reg::EP0CS:
        return static_cast<std::uint8_t>((handshakeNak_ ? fx2::reg::EP0CS_HSNAK : 0) |
                                         (busy_ ? fx2::reg::EP0CS_BUSY : 0) | (stall_ ? fx2::reg::EP0CS_STALL : 0));
    case fx2::reg::SUDPTRH: return sudptrHigh_;
    case fx2::reg::SUDPTRL: return sudptrLow_;
    case fx2::reg::SUDPTRCTL: return sudptrControl_;
    default: return 0;
    }
}

void ControlEndpoint::Write(std::uint16_t address, std::uint8_t value)
{
    if (address >= fx2::reg::EP0BUF_FIRST && address <= fx2::reg::EP0BUF_LAST) {
        buffer_[address - fx2::reg::EP0BUF_FIRST] = value;
        return;
    }
    switch (address) {
    case fx2::reg::EP0BCH: byteCountHigh_ = value; break;
    case fx2::reg::EP0BCL:
        // Any write to the low byte arms the endpoint, for IN and OUT alike.
        byteCountLow_ = value;
        busy_ = true;
        break;
    case fx2::reg::EP0CS:
        if (value & fx2::reg::EP0CS_HSNAK)
            handshakeNak_ = false;
        stall_ = (value & fx2::reg::EP0CS_STALL) != 0;
        stallWrites_ += stall_ ? 1 : 0;
        break;
    case fx2::reg::SUDPTRH: sudptrHigh_ = value; break;
    case fx2::reg::SUDPTRCTL: sudptrControl_ = value & fx2::reg::SUDPTRCTL_SDPAUTO; break;
    case fx2::reg::SUDPTRL: StartTableTransfer(value); break;
    default: break; // SETUPDAT is read-only
    }
}

void ControlEndpoint::ReceiveSetup(const SetupPacket& setup)
{
    setupData_ = {setup.bmRequestType,
                  setup.bRequest,
                  static_cast<std::uint8_t>(setup.wValue & 0xFF),
                  static_cast<std::uint8_t>(setup.wValue >> 8),
                  static_cast<std::uint8_t>(setup.wIndex & 0xFF),
                  static_cast<std::uint8_t>(setup.wIndex >> 8),
                  static_cast<std::uint8_t>(setup.wLength & 0xFF),
                  static_cast<std::uint8_t>(setup.wLength >> 8)};
    handshakeNak_ = true;
    busy_ = false;
    stall_ = false;
    dataStageOver_ = setup.wLength == 0;
    tableTransfer_ = false;
    interrupts_.RaiseUsb(fx2::reg::USBIRQ_SUTOK | fx2::reg::USBIRQ_SUDAV);
}

ControlEndpoint::Progress ControlEndpoint::ServiceHost(const SetupPacket& setup, std::span<std::uint8_t> data,
                                                       std::size_t& done)
{
    if (stall_) {
        // An EP0 stall lasts for the current transfer only.
        stall_ = false;
        handshakeNak_ = false;
        return Progress::Stalled;
    }
    if (!dataStageOver_) {
        if (!busy_)
            return Progress::Pending; // the host's token is NAKed
        if (tableTransfer_) {
            ServiceTablePacket(setup, data, done);
            return Progress::Pending;
        }
        if (setup.IsIn())
            return ServiceInPacket(setup, data, done);
        ServiceOutPacket(setup, data, done);
        return Progress::Pending;
    }
    if (handshakeNak_)
        return Progress::Pending;
    interrupts_.RaiseUsb(fx2::reg::USBIRQ_EP0ACK);
    return Progress::Completed;
}

ControlEndpoint::Progress ControlEndpoint::ServiceInPacket(const SetupPacket& setup, std::span<std::uint8_t> data,
                                                           std::size_t& done)
{
    const std::size_t count = (std::size_t{byteCountHigh_} << 8) | byteCountLow_;
    if (count > kPacketSize)
        throw Unmodelled("EP0 IN packet of more than 64 bytes");
    const std::size_t remaining = setup.wLength - done;
    if (count > remaining)
        return Progress::Overflow;
    std::copy_n(buffer_.begin(), count, data.begin() + static_cast<std::ptrdiff_t>(done));
    done += count;
    busy_ = false;
    dataStageOver_ = count < kPacketSize || done == setup.wLength;
    interrupts_.RaiseEndpoint(fx2::reg::EPIRQ_EP0IN);
    return Progress::Pending;
}

void ControlEndpoint::ServiceOutPacket(const SetupPacket& setup, std::span<const std::uint8_t> data, std::size_t& done)
{
    const std::size_t count = std::min(kPacketSize, setup.wLength - done);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), count, buffer_.begin());
    done += count;
    byteCountHigh_ = 0;
    byteCountLow_ = static_cast<std::uint8_t>(count);
    busy_ = false;
    dataStageOver_ = done == setup.wLength;
    interrupts_.RaiseEndpoint(fx2::reg::EPIRQ_EP0OUT);
}

void ControlEndpoint::StartTableTransfer(std::uint8_t low)
{
    sudptrLow_ = low;
    if (!(sudptrControl_ & fx2::reg::SUDPTRCTL_SDPAUTO))
        throw Unmodelled("SUDPTR transfer with SUDPTRCTL.SDPAUTO = 0 (length from EP0BCH:L)");
    if (low & 1)
        throw Unmodelled("SUDPTR transfer from an odd address (tables must be word-aligned)");
    if (!(setupData_[0] & 0x80) || dataStageOver_)
        throw Unmodelled("SUDPTR transfer for a request without an IN data stage");
    constexpr std::uint8_t kConfiguration = 2;
    constexpr std::uint8_t kOtherSpeedConfiguration = 7;
    const auto table = static_cast<std::uint16_t>(sudptrHigh_ << 8 | low);
    const std::uint8_t type = readTable_(static_cast<std::uint16_t>(table + 1));
    const std::size_t length = type == kConfiguration || type == kOtherSpeedConfiguration
                                   ? readTable_(static_cast<std::uint16_t>(table + 2)) |
                                         std::size_t{readTable_(static_cast<std::uint16_t>(table + 3))} << 8
                                   : readTable_(table);
    const std::size_t asked = setupData_[6] | std::size_t{setupData_[7]} << 8;
    tableTransfer_ = true;
    tableNext_ = table;
    tableLeft_ = std::min(length, asked);
    busy_ = true;
}

// The core reads the table as it sends it; a short (possibly empty) packet ends the stage
// unless wLength is reached first.
void ControlEndpoint::ServiceTablePacket(const SetupPacket& setup, std::span<std::uint8_t> data, std::size_t& done)
{
    const std::size_t count = std::min(kPacketSize, tableLeft_);
    for (std::size_t i = 0; i < count; ++i)
        data[done + i] = readTable_(tableNext_++);
    done += count;
    tableLeft_ -= count;
    if (count < kPacketSize || done == setup.wLength) {
        tableTransfer_ = false;
        busy_ = false;
        dataStageOver_ = true;
    }
}

} // namespace sim
