// SPDX-License-Identifier: MIT
#include "EepromTap.h"

#include <stdexcept>

namespace {

sim::Eeprom24& eepromOf(sim::Board& board)
{
    if (board.eeprom() == nullptr)
        throw std::invalid_argument("the board has no EEPROM to tap");
    return *board.eeprom();
}

} // namespace

EepromTap::EepromTap(sim::Board& board, CycleObserver observer)
    : board_(board), eeprom_(eepromOf(board)), observer_(std::move(observer))
{
}

void EepromTap::attach()
{
    board_.chip().i2c().attach(this);
}

void EepromTap::plan(const Plan& plan)
{
    plan_ = plan;
    if (plannedFor(Fault::SilenceOnceCycleIsOver))
        eeprom_.setResponding(false);
}

bool EepromTap::start(std::uint8_t addressByte, sim::SimTime now)
{
    const bool acknowledged = eeprom_.start(addressByte, now);
    writeAddressed_ = acknowledged && (addressByte & 1) == 0;
    bytesAccepted_ = 0;
    // The first acknowledge after a write cycle began is the poll that sees it over.
    if (acknowledged && silenceOnNextAcknowledge_) {
        silenceOnNextAcknowledge_ = false;
        eeprom_.setResponding(false);
    }
    return acknowledged;
}

bool EepromTap::write(std::uint8_t byte, sim::SimTime now)
{
    const bool acknowledged = eeprom_.write(byte, now);
    if (acknowledged && writeAddressed_)
        ++bytesAccepted_;
    return acknowledged;
}

std::uint8_t EepromTap::read(bool masterAcks, sim::SimTime now)
{
    return eeprom_.read(masterAcks, now);
}

void EepromTap::stop(sim::SimTime now)
{
    // The part starts a write cycle at STOP once data followed the word address.
    const bool beginsCycle = writeAddressed_ && bytesAccepted_ > eeprom_.part().addressBytes;
    writeAddressed_ = false;
    if (!beginsCycle) {
        eeprom_.stop(now);
        return;
    }
    ++cycles_;
    if (plannedFor(Fault::PowerCut))
        board_.losePowerDuringNextEepromWrite(plan_.into);
    const BootHeader before = HeaderOf(eeprom_.contents());
    eeprom_.stop(now);
    observer_(before, HeaderOf(eeprom_.contents()));
    if (plannedFor(Fault::SilenceAsCycleBegins))
        eeprom_.setResponding(false);
    if (plannedFor(Fault::SilenceOnceCycleIsOver))
        silenceOnNextAcknowledge_ = true;
}
