// SPDX-License-Identifier: MIT
#include "EepromTap.h"

#include <stdexcept>

namespace {

sim::Eeprom24& EepromOf(sim::Board& board)
{
    if (board.Eeprom() == nullptr)
        throw std::invalid_argument("the board has no EEPROM to tap");
    return *board.Eeprom();
}

} // namespace

EepromTap::EepromTap(sim::Board& board, CycleObserver observer)
    : board_(board), eeprom_(EepromOf(board)), observer_(std::move(observer))
{
}

void EepromTap::Attach()
{
    board_.Chip().I2c().Attach(this);
}

void EepromTap::Schedule(const Plan& plan)
{
    plan_ = plan;
    if (PlannedFor(Fault::SilenceOnceCycleIsOver))
        eeprom_.SetResponding(false);
}

bool EepromTap::Start(std::uint8_t addressByte, sim::SimTime now)
{
    const bool acknowledged = eeprom_.Start(addressByte, now);
    writeAddressed_ = acknowledged && (addressByte & 1) == 0;
    bytesAccepted_ = 0;
    // The first acknowledge after a write cycle began is the poll that sees it over.
    if (acknowledged && silenceOnNextAcknowledge_) {
        silenceOnNextAcknowledge_ = false;
        eeprom_.SetResponding(false);
    }
    return acknowledged;
}

bool EepromTap::Write(std::uint8_t byte, sim::SimTime now)
{
    const bool acknowledged = eeprom_.Write(byte, now);
    if (acknowledged && writeAddressed_)
        ++bytesAccepted_;
    return acknowledged;
}

std::uint8_t EepromTap::Read(bool masterAcks, sim::SimTime now)
{
    return eeprom_.Read(masterAcks, now);
}

void EepromTap::Stop(sim::SimTime now)
{
    // The part starts a write cycle at STOP once data followed the word address.
    const bool beginsCycle = writeAddressed_ && bytesAccepted_ > eeprom_.Part().AddressBytes;
    writeAddressed_ = false;
    if (!beginsCycle) {
        eeprom_.Stop(now);
        return;
    }
    ++cycles_;
    if (PlannedFor(Fault::PowerCut))
        board_.LosePowerDuringNextEepromWrite(plan_.Into);
    const BootHeader before = HeaderOf(eeprom_.Contents());
    eeprom_.Stop(now);
    observer_(before, HeaderOf(eeprom_.Contents()));
    if (PlannedFor(Fault::SilenceAsCycleBegins))
        eeprom_.SetResponding(false);
    if (PlannedFor(Fault::SilenceOnceCycleIsOver))
        silenceOnNextAcknowledge_ = true;
}
