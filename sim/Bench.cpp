// SPDX-License-Identifier: MIT
#include "Bench.h"

#include <stdexcept>

namespace sim {

Bench::Slot& Bench::slot(unsigned index)
{
    if (index >= kSlots)
        throw std::out_of_range("bench slot " + std::to_string(index));
    return slots_[index];
}

const Bench::Slot& Bench::slot(unsigned index) const
{
    if (index >= kSlots)
        throw std::out_of_range("bench slot " + std::to_string(index));
    return slots_[index];
}

void Bench::plug(unsigned index, const BoardSpec& spec)
{
    Slot& target = slot(index);
    auto board = std::make_unique<Board>(spec.settings, spec.eepromAtPowerUp);
    board->powerUp();
    board->settleConnection();
    if (spec.eepromAfterPowerUp && board->eeprom())
        board->eeprom()->store(0, *spec.eepromAfterPowerUp);
    if (!spec.helper.empty()) {
        if (const ControlResult load = loadFirmware(*board, spec.helper); load.status != TransferStatus::Ok)
            throw std::runtime_error("loading the helper firmware into " + spec.name + " failed");
        board->advance(hostGap_);
    }
    if (spec.eepromDiesAfterPowerUp && board->eeprom())
        board->eeprom()->setResponding(false);
    target = Slot{std::move(board), spec.name, spec.foreign, true, 0, {}};
}

void Bench::unplug(unsigned index)
{
    Slot& target = slot(index);
    if (target.board)
        target.board->powerDown();
    target.plugged = false;
}

void Bench::replug(unsigned index)
{
    Slot& target = slot(index);
    if (!target.board)
        throw std::out_of_range("bench slot " + std::to_string(index) + " is empty");
    target.board->powerDown();
    target.board->powerUp();
    target.board->settleConnection();
    target.plugged = true;
}

void Bench::remove(unsigned index)
{
    slot(index) = Slot{};
}

void Bench::removeAll()
{
    for (Slot& each : slots_)
        each = Slot{};
    log_.clear();
    foreignRequests_ = 0;
}

bool Bench::occupied(unsigned index) const
{
    return slot(index).board != nullptr;
}

bool Bench::present(unsigned index) const
{
    const Slot& target = slot(index);
    return target.plugged && target.board && target.board->onBus();
}

void Bench::runBoardsOffTheBus()
{
    for (Slot& each : slots_)
        if (each.plugged && each.board && each.board->powered() && !each.board->onBus())
            each.board->advance(hostGap_);
}

std::uint32_t Bench::presentMask() const
{
    std::uint32_t mask = 0;
    for (unsigned index = 0; index < kSlots; ++index)
        if (present(index))
            mask |= std::uint32_t{1} << index;
    return mask;
}

bool Bench::foreign(unsigned index) const
{
    return slot(index).foreign;
}

const std::string& Bench::name(unsigned index) const
{
    return slot(index).name;
}

Board& Bench::board(unsigned index)
{
    Slot& target = slot(index);
    if (!target.board)
        throw std::out_of_range("bench slot " + std::to_string(index) + " is empty");
    return *target.board;
}

std::vector<std::uint8_t> Bench::eeprom(unsigned index)
{
    Eeprom24* part = board(index).eeprom();
    if (part == nullptr)
        return {};
    const auto contents = part->contents();
    return {contents.begin(), contents.end()};
}

void Bench::writeEeprom(unsigned index, std::size_t address, std::span<const std::uint8_t> bytes)
{
    if (Eeprom24* part = board(index).eeprom())
        part->store(address, bytes);
}

void Bench::silenceEeprom(unsigned index)
{
    if (Eeprom24* part = board(index).eeprom())
        part->setResponding(false);
}

void Bench::losePowerDuringNextEepromWrite(unsigned index, SimDuration into)
{
    board(index).losePowerDuringNextEepromWrite(into);
}

void Bench::injectFault(unsigned index, unsigned nthCall, const CallFault& fault)
{
    if (nthCall == 0)
        throw std::invalid_argument("calls are counted from 1");
    Slot& target = slot(index);
    target.faults[target.calls + nthCall] = fault;
}

std::optional<CallFault> Bench::takeCall(unsigned index)
{
    Slot& target = slot(index);
    const auto due = target.faults.find(++target.calls);
    if (due == target.faults.end())
        return std::nullopt;
    const CallFault fault = due->second;
    target.faults.erase(due);
    return fault;
}

ControlResult Bench::transfer(unsigned index, const SetupPacket& setup, std::span<std::uint8_t> data)
{
    Slot& target = slot(index);
    if (!target.plugged || !target.board || !target.board->powered())
        return {TransferStatus::NoDevice, 0};
    target.board->advance(hostGap_);
    if (!target.board->onBus())
        return {TransferStatus::NoDevice, 0};
    return target.board->control(setup, data);
}

void Bench::record(CallRecord call)
{
    const bool vendorRequest = call.call == LibraryCall::VendorRead || call.call == LibraryCall::VendorWrite;
    if (vendorRequest && call.device < kSlots && slot(call.device).foreign)
        ++foreignRequests_;
    log_.push_back(std::move(call));
}

} // namespace sim
