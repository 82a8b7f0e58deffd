// SPDX-License-Identifier: MIT
// Interrupt sources, their priority and the entry and return of a handler.
#include "Core8051.h"

#include "Core8051Access.h"
#include "Fx2CycleTable.h"
#include "Fx2Registers.h"

namespace sim {

namespace {

using namespace fx2::sfr;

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
    {0x33, EICON, EICON_RESI, EICON, EICON_ERESI, 0, 0, 0, 0},
    {0x03, TCON, TCON_IE0, IE, IE_EX0, IP, IP_PX0, TCON_IE0, TCON_IT0},
    {0x0B, TCON, TCON_TF0, IE, IE_ET0, IP, IP_PT0, TCON_TF0, 0},
    {0x13, TCON, TCON_IE1, IE, IE_EX1, IP, IP_PX1, TCON_IE1, TCON_IT1},
    {0x1B, TCON, TCON_TF1, IE, IE_ET1, IP, IP_PT1, TCON_TF1, 0},
    {0x23, SCON0, SCON0_RI_0 | SCON0_TI_0, IE, IE_ES0, IP, IP_PS0, 0, 0},
    {0x2B, T2CON, T2CON_TF2 | T2CON_EXF2, IE, IE_ET2, IP, IP_PT2, 0, 0},
    {0x3B, SCON1, SCON1_RI_1 | SCON1_TI_1, IE, IE_ES1, IP, IP_PS1, 0, 0},
    {0x43, EXIF, EXIF_USBINT, EIE, EIE_EUSB, EIP, EIP_PUSB, 0, 0},
    {0x4B, EXIF, EXIF_I2CINT, EIE, EIE_EI2C, EIP, EIP_PI2C, 0, 0},
    {0x53, EXIF, EXIF_IE4, EIE, EIE_EX4, EIP, EIP_PX4, 0, 0},
    {0x5B, EXIF, EXIF_IE5, EIE, EIE_EX5, EIP, EIP_PX5, 0, 0},
    {0x63, EICON, EICON_INT6, EIE, EIE_EX6, EIP, EIP_PX6, 0, 0},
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
    if (chosen->clearedOnEntry && (!chosen->clearOnlyIfSet || (sfrAt(fx2::sfr::TCON) & chosen->clearOnlyIfSet))) {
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
