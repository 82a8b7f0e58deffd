// SPDX-License-Identifier: MIT
// The USB interrupt registers (USBIE/USBIRQ, EPIE/EPIRQ, INTSETUP, INT2IVEC) and the INT2
// request they make (FX2 TRM §4.4): EXIF.USBINT is set whenever an enabled request becomes
// pending, and again whenever firmware clears a request bit while another enabled request is
// still pending. That second pulse is why a handler clears EXIF.USBINT before the request
// bit: the requests left over are not lost. IRQ bits are cleared by writing 1. Enabling a
// request the model never raises (SOF, endpoints 1-8) is refused.
#pragma once

#include <cstdint>
#include <functional>

namespace sim {

class UsbInterrupts {
public:
    // `latchUsbInt` sets EXIF.USBINT in the core.
    explicit UsbInterrupts(std::function<void()> latchUsbInt) : latchUsbInt_(std::move(latchUsbInt)) {}

    std::uint8_t Read(std::uint16_t address) const;
    void Write(std::uint16_t address, std::uint8_t value);
    static bool Owns(std::uint16_t address);

    void RaiseUsb(std::uint8_t usbirqBits);
    void RaiseEndpoint(std::uint8_t epirqBits);
    // The offset of the highest-priority pending INT2 source in the autovector table.
    std::uint8_t Int2Vector() const;
    // The byte for the autovector call of the core: -1 when autovectoring is off.
    int AutovectorByte(std::uint16_t vector) const;

private:
    std::uint16_t PendingEnabled() const;
    void AfterRaise(std::uint16_t before);

    std::function<void()> latchUsbInt_;
    std::uint8_t usbie_ = 0;
    std::uint8_t usbirq_ = 0;
    std::uint8_t epie_ = 0;
    std::uint8_t epirq_ = 0;
    std::uint8_t intsetup_ = 0;
};

} // namespace sim
