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

} // namespace

bool UsbInterrupts::owns(std::uint16_t address)
{
    switch (address) {
    case reg::USBIE:
    case reg::USBIRQ:
    case reg::EPIE:
    case reg::EPIRQ:
    case reg::INT2IVEC:
    case reg::INT4IVEC:
    case reg::INTSETUP:
        return true;
    default:
        return false;
    }
}

std::uint8_t UsbInterrupts::read(std::uint16_t address) const
{
    switch (address) {
    case reg::USBIE: return usbie_;
    case reg::USBIRQ: return usbirq_;
    case reg::EPIE: return epie_;
    case reg::EPIRQ: return epirq_;
    case reg::INT2IVEC: return int2Vector();
    case reg::INTSETUP: return intsetup_;
    default: break;
    }
    throw Unmodelled("INT4IVEC (FIFO/GPIF interrupts)");
}

void UsbInterrupts::write(std::uint16_t address, std::uint8_t value)
{
    const bool wasRequesting = requesting();
    switch (address) {
    case reg::USBIE: usbie_ = value & kUsbIrqBits; break;
    case reg::USBIRQ: usbirq_ &= ~value; break;
    case reg::EPIE: epie_ = value; break;
    case reg::EPIRQ: epirq_ &= ~value; break;
    case reg::INTSETUP: intsetup_ = value & (reg::INTSETUP_AV2EN | reg::INTSETUP_INT4SRC | reg::INTSETUP_AV4EN); break;
    default: break;  // INT2IVEC and INT4IVEC are read-only
    }
    afterChange(wasRequesting);
}

void UsbInterrupts::raiseUsb(std::uint8_t usbirqBits)
{
    const bool wasRequesting = requesting();
    usbirq_ |= usbirqBits & kUsbIrqBits;
    afterChange(wasRequesting);
}

void UsbInterrupts::raiseEndpoint(std::uint8_t epirqBits)
{
    const bool wasRequesting = requesting();
    epirq_ |= epirqBits;
    afterChange(wasRequesting);
}

bool UsbInterrupts::requesting() const
{
    return ((usbirq_ & usbie_) | (epirq_ & epie_)) != 0;
}

void UsbInterrupts::afterChange(bool wasRequesting)
{
    if (!wasRequesting && requesting())
        latchUsbInt_();
}

std::uint8_t UsbInterrupts::int2Vector() const
{
    // The lowest pending bit wins: SUDAV before SOF ... before EP0IN before EP0OUT.
    if (const std::uint8_t usb = usbirq_ & usbie_; usb != 0)
        return static_cast<std::uint8_t>(4 * std::countr_zero(usb));
    if (const std::uint8_t ep = epirq_ & epie_; ep != 0)
        return static_cast<std::uint8_t>(kEndpointVectorBase + 4 * std::countr_zero(ep));
    return 0;
}

int UsbInterrupts::autovectorByte(std::uint16_t vector) const
{
    if (vector == kInt2Vector)
        return (intsetup_ & reg::INTSETUP_AV2EN) ? int2Vector() : -1;
    if (vector == kInt4Vector && (intsetup_ & reg::INTSETUP_AV4EN))
        throw Unmodelled("INT4 autovectoring (FIFO/GPIF interrupts)");
    return -1;
}

} // namespace sim
