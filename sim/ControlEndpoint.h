// SPDX-License-Identifier: MIT
// Endpoint 0 as the firmware sees it once USBCS.RENUM hands it over (fx2-notes §2): SETUPDAT,
// EP0BUF, EP0BCH:L and EP0CS with HSNAK (write 1 to clear), BUSY and STALL. The host side
// moves one packet per service call, only when the firmware has armed the endpoint.
// Writing SUDPTRL with SUDPTRCTL.SDPAUTO set hands an IN data stage to the USB core (FX2 TRM
// §2.3.4.1, §8.7): it sends the table at SUDPTRH:L from RAM in 64-byte packets, as long as the
// descriptor says (wTotalLength for configuration and other-speed configuration descriptors,
// bLength for the others) and no longer than the SETUP's wLength. The status stage still
// waits for HSNAK as in every transfer.
#pragma once

#include "UsbInterrupts.h"
#include "UsbTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace sim {

class ControlEndpoint {
public:
    static constexpr std::size_t kPacketSize = 64;

    // `readTable` reads a byte of a SUDPTR table from the chip's RAM.
    ControlEndpoint(UsbInterrupts& interrupts, std::function<std::uint8_t(std::uint16_t)> readTable)
        : interrupts_(interrupts), readTable_(std::move(readTable))
    {
    }

    static bool Owns(std::uint16_t address);
    std::uint8_t Read(std::uint16_t address) const;
    void Write(std::uint16_t address, std::uint8_t value);

    // A SETUP packet arrived: SETUPDAT filled, SUTOK and SUDAV raised, HSNAK set, BUSY and
    // STALL cleared. Happens for every request, whoever answers it.
    void ReceiveSetup(const SetupPacket& setup);

    // How many times firmware has written EP0CS with STALL set, since power-up.
    unsigned StallWrites() const { return stallWrites_; }

    enum class Progress { Pending, Completed, Stalled, Overflow };
    // One look by the host at a transfer handed to the firmware; `done` counts the data-stage
    // bytes moved so far and is advanced here.
    Progress ServiceHost(const SetupPacket& setup, std::span<std::uint8_t> data, std::size_t& done);

private:
    Progress ServiceInPacket(const SetupPacket& setup, std::span<std::uint8_t> data, std::size_t& done);
    void ServiceOutPacket(const SetupPacket& setup, std::span<const std::uint8_t> data, std::size_t& done);
    void StartTableTransfer(std::uint8_t low);
    void ServiceTablePacket(const SetupPacket& setup, std::span<std::uint8_t> data, std::size_t& done);

    UsbInterrupts& interrupts_;
    std::function<std::uint8_t(std::uint16_t)> readTable_;
    std::array<std::uint8_t, 8> setupData_{};
    std::array<std::uint8_t, kPacketSize> buffer_{};
    // The manual gives EP0BCH and EP0BCL no reset value (xxxxxxxx); these are the simulator's,
    // no count at all, so firmware that arms without writing EP0BCH first is refused.
    std::uint8_t byteCountHigh_ = 0xFF;
    std::uint8_t byteCountLow_ = 0xFF;
    bool handshakeNak_ = true;
    bool busy_ = false;
    bool stall_ = false;
    bool dataStageOver_ = false;
    unsigned stallWrites_ = 0;
    std::uint8_t sudptrHigh_ = 0;
    std::uint8_t sudptrLow_ = 0;
    std::uint8_t sudptrControl_ = 1;
    // A SUDPTR transfer in progress: the table's next byte and what is left of it to send.
    bool tableTransfer_ = false;
    std::uint16_t tableNext_ = 0;
    std::size_t tableLeft_ = 0;
};

} // namespace sim
