// SPDX-License-Identifier: MIT
#include "UsbInterrupts.h"

#include "Core8051.h"
#include "Fx2Registers.h"

#include <bit>

namespace sim {

namespace {

constexpr std::uint16_t kInt2Vector = 0x0043;
constexpr std::uint16_t kInt4Vector = 0x0053;
// Autovector table offsets (fx2-notes §2): USBIRQ bit n at 4n, EPIRQ bit n at 0x20 + 4n.
constexpr std::uint8_t kEndpointVectorBase = 0x20;
constexpr std::uint8_t kUsbIrqBits = 0x7F;
// Enables of requests the model never raises: a firmware waiting for them would hang silently.
constexpr std::uint8_t kUnmodelledEndpointRequests =
    static_cast<std::uint8_t>(~(fx2::reg::EPIE_EP0IN | fx2::reg::EPIE_EP0OUT));

} // namespace

bool UsbInterrupts::Owns(std::uint16_t address)
{
    switch (address) {
    case fx2::reg::USBIE:
    case fx2::reg::USBIRQ:
    case fx2::reg::EPIE:
    case fx2::reg::EPIRQ:
    case fx2::reg::INT2IVEC:
    case fx2::reg::INT4IVEC:
    case fx2::reg::INTSETUP: return true;
    default: return false;
    }
}

std::uint8_t UsbInterrupts::Read(std::uint16_t address) const
{
    switch (address) {
    case fx2::reg::USBIE: return usbie_;
    case fx2::reg::USBIRQ: return usbirq_;
    case fx2::reg::EPIE: return epie_;
    case fx2::reg::EPIRQ: return epirq_;
    case fx2::reg::INT2IVEC: return Int2Vector();
    case fx2::reg::INTSETUP: return intsetup_;
    default: break;
    }
    throw Unmodelled("INT4IVEC (FIFO/GPIF interrupts)");
}

void UsbInterrupts::Write(std::uint16_t address, std::uint8_t value)
{
    const std::uint16_t before = PendingEnabled();
    switch (address) {
    case fx2::reg::USBIE:
        if (value & fx2::reg::USBIE_SOF)
            throw Unmodelled("USBIE.SOF (start-of-frame interrupts)");
        usbie_ = value & kUsbIrqBits;
        break;
    case fx2::reg::USBIRQ:
    case fx2::reg::EPIRQ:
        (address == fx2::reg::USBIRQ ? usbirq_ : epirq_) &= static_cast<std::uint8_t>(~value);
        // Clearing a request while others are pending pulses INT2 again (TRM §4.4).
        if (PendingEnabled() != 0 && PendingEnabled() != before)
            latchUsbInt_();
        return;
    case fx2::reg::EPIE:
        if (value & kUnmodelledEndpointRequests)
            throw Unmodelled("EPIE for endpoints 1-8 (their data paths are not modelled)");
        epie_ = value;
        break;
    case fx2::reg::INTSETUP:
        intsetup_ = value & (fx2::reg::INTSETUP_AV2EN | fx2::reg::INTSETUP_INT4SRC | fx2::reg::INTSETUP_AV4EN);
        break;
    default: break; // INT2IVEC and INT4IVEC are read-only
    }
    AfterRaise(before);
}

void UsbInterrupts::RaiseUsb(std::uint8_t usbirqBits)
{
    const std::uint16_t before = PendingEnabled();
    usbirq_ |= usbirqBits & kUsbIrqBits;
    AfterRaise(before);
}

void UsbInterrupts::RaiseEndpoint(std::uint8_t epirqBits)
{
    const std::uint16_t before = PendingEnabled();
    epirq_ |= epirqBits;
    AfterRaise(before);
}

// USBIRQ & USBIE in the low byte, EPIRQ & EPIE in the high byte.
std::uint16_t UsbInterrupts::PendingEnabled() const
{
    return static_cast<std::uint16_t>((epirq_ & epie_) << 8 | (usbirq_ & usbie_));
}

// Every enabled request that becomes pending (raised, or enabled while latched) pulses INT2.
void UsbInterrupts::AfterRaise(std::uint16_t before)
{
    if ((PendingEnabled() & ~before) != 0)
        latchUsbInt_();
}

std::uint8_t UsbInterrupts::Int2Vector() const
{
    // The lowest pending bit wins: SUDAV before SOF ... before EP0IN before EP0OUT.
    if (const std::uint8_t usb = usbirq_ & usbie_; usb != 0)
        return static_cast<std::uint8_t>(4 * std::countr_zero(usb));
    if (const std::uint8_t ep = epirq_ & epie_; ep != 0)
        return static_cast<std::uint8_t>(kEndpointVectorBase + 4 * std::countr_zero(ep));
    return 0;
}

int UsbInterrupts::AutovectorByte(std::uint16_t vector) const
{
    if (vector == kInt2Vector)
        return (intsetup_ & fx2::reg::INTSETUP_AV2EN) ? Int2Vector() : -1;
    if (vector == kInt4Vector && (intsetup_ & fx2::reg::INTSETUP_AV4EN))
        throw Unmodelled("INT4 autovectoring (FIFO/GPIF interrupts)");
    return -1;
}

} // namespace sim
