// SPDX-License-Identifier: MIT
// Interrupt sources, their priority and the entry and return of a handler.
#include "Core8051.h"

#include "Core8051Access.h"
#include "Fx2CycleTable.h"
#include "Sfr8051.h"

namespace sim {

namespace {

struct InterruptSource {
    std::uint16_t vector;
    std::uint8_t flagSfr;
    std::uint8_t flagMask;
    std::uint8_t enableSfr;
    std::uint8_t enableMask;
    std::uint8_t prioritySfr; // 0: always high priority
    std::uint8_t priorityMask;
    // Flags the hardware clears on vectoring; for INT0/INT1 only when edge-triggered (ITx set).
    std::uint8_t clearedOnEntry;
    std::uint8_t clearOnlyIfSet;
};

// In natural priority order: the first pending source of the winning level is taken.
constexpr InterruptSource kSources[] = {
    {0x33, sfr::EICON, sfr::EICON_RESI, sfr::EICON, sfr::EICON_ERESI, 0, 0, 0, 0},
    {0x03, sfr::TCON, sfr::TCON_IE0, sfr::IE, 0x01, sfr::IP, 0x01, sfr::TCON_IE0, sfr::TCON_IT0},
    {0x0B, sfr::TCON, sfr::TCON_TF0, sfr::IE, 0x02, sfr::IP, 0x02, sfr::TCON_TF0, 0},
    {0x13, sfr::TCON, sfr::TCON_IE1, sfr::IE, 0x04, sfr::IP, 0x04, sfr::TCON_IE1, sfr::TCON_IT1},
    {0x1B, sfr::TCON, sfr::TCON_TF1, sfr::IE, 0x08, sfr::IP, 0x08, sfr::TCON_TF1, 0},
    {0x23, sfr::SCON0, sfr::SCON_RI | sfr::SCON_TI, sfr::IE, 0x10, sfr::IP, 0x10, 0, 0},
    {0x2B, sfr::T2CON, sfr::T2CON_TF2 | sfr::T2CON_EXF2, sfr::IE, 0x20, sfr::IP, 0x20, 0, 0},
    {0x3B, sfr::SCON1, sfr::SCON_RI | sfr::SCON_TI, sfr::IE, 0x40, sfr::IP, 0x40, 0, 0},
    {0x43, sfr::EXIF, sfr::EXIF_USBINT, sfr::EIE, 0x01, sfr::EIP, 0x01, 0, 0},
    {0x4B, sfr::EXIF, sfr::EXIF_I2CINT, sfr::EIE, 0x02, sfr::EIP, 0x02, 0, 0},
    {0x53, sfr::EXIF, sfr::EXIF_IE4, sfr::EIE, 0x04, sfr::EIP, 0x04, 0, 0},
    {0x5B, sfr::EXIF, sfr::EXIF_IE5, sfr::EIE, 0x08, sfr::EIP, 0x08, 0, 0},
    {0x63, sfr::EICON, sfr::EICON_INT6, sfr::EIE, 0x10, sfr::EIP, 0x10, 0, 0},
};

constexpr std::uint16_t kAutovectoredInt2 = 0x43;
constexpr std::uint16_t kAutovectoredInt4 = 0x53;

} // namespace

// Returns the cycles of the entry, or 0 when no interrupt can be taken now.
unsigned Core8051::enterPendingInterrupt()
{
    if (activeLevels_ & kHighLevelActive) {
        return 0;
    }
    const InterruptSource* chosen = nullptr;
    bool chosenHigh = false;
    for (const InterruptSource& source : kSources) {
        if (!(sfrAt(source.flagSfr) & source.flagMask) || !(sfrAt(source.enableSfr) & source.enableMask)) {
            continue;
        }
        const bool high = source.prioritySfr == 0 || (sfrAt(source.prioritySfr) & source.priorityMask);
        if (high) {
            chosen = &source;
            chosenHigh = true;
            break;
        }
        if (!chosen && activeLevels_ == 0) {
            chosen = &source;
        }
    }
    if (!chosen) {
        return 0;
    }
    if (chosen->clearedOnEntry && (!chosen->clearOnlyIfSet || (sfrAt(sfr::TCON) & chosen->clearOnlyIfSet))) {
        sfrAt(chosen->flagSfr) &= static_cast<std::uint8_t>(~chosen->clearedOnEntry);
    }
    activeLevels_ |= chosenHigh ? kHighLevelActive : kLowLevelActive;
    call(chosen->vector);
    if (chosen->vector == kAutovectoredInt2 || chosen->vector == kAutovectoredInt4) {
        const int replacement = bus_.autovectorByte(chosen->vector);
        if (replacement >= 0 && chosen->vector + 2u < ramSize_) {
            autovectorPending_ = true;
            autovectorAddress_ = static_cast<std::uint16_t>(chosen->vector + 2);
            autovectorValue_ = static_cast<std::uint8_t>(replacement);
        }
    }
    // The handler's first instruction runs before anything else is taken, which also keeps an
    // autovector substitution attached to the instruction at the vector.
    interruptBlocked_ = true;
    return kInterruptEntryCycles;
}

void Core8051::returnFromInterrupt()
{
    if (activeLevels_ & kHighLevelActive) {
        activeLevels_ &= static_cast<std::uint8_t>(~kHighLevelActive);
    } else {
        activeLevels_ &= static_cast<std::uint8_t>(~kLowLevelActive);
    }
    interruptBlocked_ = true;
}

} // namespace sim
