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
    std::uint16_t Vector;
    std::uint8_t FlagSfr;
    std::uint8_t FlagMask;
    std::uint8_t EnableSfr;
    std::uint8_t EnableMask;
    std::uint8_t PrioritySfr; // 0: always high priority
    std::uint8_t PriorityMask;
    // Flags the hardware clears on vectoring; for INT0/INT1 only when edge-triggered (ITx set).
    std::uint8_t ClearedOnEntry;
    std::uint8_t ClearOnlyIfSet;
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
unsigned Core8051::EnterPendingInterrupt()
{
    if (activeLevels_ & kHighLevelActive) {
        return 0;
    }
    const InterruptSource* chosen = nullptr;
    bool chosenHigh = false;
    for (const InterruptSource& source : kSources) {
        if (!(SfrAt(source.FlagSfr) & source.FlagMask) || !(SfrAt(source.EnableSfr) & source.EnableMask)) {
            continue;
        }
        const bool high = source.PrioritySfr == 0 || (SfrAt(source.PrioritySfr) & source.PriorityMask);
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
    if (chosen->ClearedOnEntry && (!chosen->ClearOnlyIfSet || (SfrAt(fx2::sfr::TCON) & chosen->ClearOnlyIfSet))) {
        SfrAt(chosen->FlagSfr) &= static_cast<std::uint8_t>(~chosen->ClearedOnEntry);
    }
    activeLevels_ |= chosenHigh ? kHighLevelActive : kLowLevelActive;
    Call(chosen->Vector);
    if (chosen->Vector == kAutovectoredInt2 || chosen->Vector == kAutovectoredInt4) {
        const int replacement = bus_.AutovectorByte(chosen->Vector);
        if (replacement >= 0 && chosen->Vector + 2u < ramSize_) {
            autovectorPending_ = true;
            autovectorAddress_ = static_cast<std::uint16_t>(chosen->Vector + 2);
            autovectorValue_ = static_cast<std::uint8_t>(replacement);
        }
    }
    // The handler's first instruction runs before anything else is taken, which also keeps an
    // autovector substitution attached to the instruction at the vector.
    interruptBlocked_ = true;
    return kInterruptEntryCycles;
}

void Core8051::ReturnFromInterrupt()
{
    if (activeLevels_ & kHighLevelActive) {
        activeLevels_ &= static_cast<std::uint8_t>(~kHighLevelActive);
    } else {
        activeLevels_ &= static_cast<std::uint8_t>(~kLowLevelActive);
    }
    interruptBlocked_ = true;
}

} // namespace sim
