// SPDX-License-Identifier: MIT
#include "BoardRack.h"

#include <stdexcept>

namespace rack {

BoardRack::Slot& BoardRack::slot(unsigned index)
{
    if (index >= kSlots)
        throw std::out_of_range("rack slot " + std::to_string(index));
    return slots_[index];
}

const BoardRack::Slot& BoardRack::slot(unsigned index) const
{
    if (index >= kSlots)
        throw std::out_of_range("rack slot " + std::to_string(index));
    return slots_[index];
}

void BoardRack::plug(unsigned index, const BoardRecipe& recipe)
{
    Slot& target = slot(index);
    auto board = std::make_unique<sim::Board>(recipe.settings, recipe.eepromAtPowerUp);
    board->powerUp();
    board->settleConnection();
    if (!recipe.helper.empty()) {
        const sim::ControlResult load = sim::loadFirmware(*board, recipe.helper);
        if (load.status != sim::TransferStatus::Ok)
            throw std::runtime_error("loading the helper firmware into " + recipe.name + " failed");
        board->advance(hostGap_);
    }
    // After the helper has started: it takes its descriptors' IDs from the header it finds then.
    if (recipe.eepromAfterPowerUp && board->eeprom())
        board->eeprom()->store(0, *recipe.eepromAfterPowerUp);
    if (recipe.eepromDiesAfterPowerUp && board->eeprom())
        board->eeprom()->setResponding(false);
    target = Slot{std::move(board), recipe.name, recipe.foreign, true, 0, {}};
    changes_.Raise();
}

void BoardRack::unplug(unsigned index)
{
    Slot& target = slot(index);
    if (target.board)
        target.board->powerDown();
    target.plugged = false;
    changes_.Raise();
}

void BoardRack::replug(unsigned index)
{
    Slot& target = slot(index);
    if (!target.board)
        throw std::out_of_range("rack slot " + std::to_string(index) + " is empty");
    target.board->powerDown();
    target.board->powerUp();
    target.board->settleConnection();
    target.plugged = true;
    changes_.Raise();
}

void BoardRack::remove(unsigned index)
{
    slot(index) = Slot{};
    changes_.Raise();
}

void BoardRack::removeAll()
{
    for (Slot& each : slots_)
        each = Slot{};
    log_.clear();
    foreignRequests_ = 0;
    changes_.Raise();
}

bool BoardRack::occupied(unsigned index) const
{
    return slot(index).board != nullptr;
}

bool BoardRack::present(unsigned index) const
{
    const Slot& target = slot(index);
    return target.plugged && target.board && target.board->onBus();
}

// A board whose firmware meets a refusal stops alone; the others still run, and the first
// refusal is passed on afterwards.
void BoardRack::runBoardsOffTheBus()
{
    std::optional<sim::Unmodelled> refused;
    for (Slot& each : slots_) {
        if (!each.plugged || !each.board || !each.board->powered() || each.board->onBus())
            continue;
        try {
            each.board->advance(hostGap_);
        } catch (const sim::Unmodelled& refusal) {
            if (!refused)
                refused = refusal;
        }
    }
    if (refused)
        throw *refused;
}

void BoardRack::runPluggedBoards(sim::SimDuration duration)
{
    for (Slot& each : slots_) {
        if (!each.plugged || !each.board || !each.board->powered())
            continue;
        try {
            each.board->advance(duration);
        } catch (const sim::Unmodelled&) {
            // Recorded by the board, which has stopped.
        }
    }
}

std::uint32_t BoardRack::presentMask() const
{
    std::uint32_t mask = 0;
    for (unsigned index = 0; index < kSlots; ++index)
        if (present(index))
            mask |= std::uint32_t{1} << index;
    return mask;
}

bool BoardRack::foreign(unsigned index) const
{
    return slot(index).foreign;
}

const std::string& BoardRack::name(unsigned index) const
{
    return slot(index).name;
}

sim::Board& BoardRack::board(unsigned index)
{
    Slot& target = slot(index);
    if (!target.board)
        throw std::out_of_range("rack slot " + std::to_string(index) + " is empty");
    return *target.board;
}

std::vector<std::uint8_t> BoardRack::eeprom(unsigned index)
{
    sim::Eeprom24* part = board(index).eeprom();
    if (part == nullptr)
        return {};
    const auto contents = part->contents();
    return {contents.begin(), contents.end()};
}

void BoardRack::writeEeprom(unsigned index, std::size_t address, std::span<const std::uint8_t> bytes)
{
    if (sim::Eeprom24* part = board(index).eeprom())
        part->store(address, bytes);
}

void BoardRack::silenceEeprom(unsigned index)
{
    if (sim::Eeprom24* part = board(index).eeprom())
        part->setResponding(false);
}

void BoardRack::losePowerDuringNextEepromWrite(unsigned index, sim::SimDuration into)
{
    board(index).losePowerDuringNextEepromWrite(into);
}

void BoardRack::injectFault(unsigned index, unsigned nthCall, const CallFault& fault)
{
    if (nthCall == 0)
        throw std::invalid_argument("calls are counted from 1");
    Slot& target = slot(index);
    target.faults[target.calls + nthCall] = fault;
}

void BoardRack::failNextWrite(unsigned index, const CallFault& fault)
{
    slot(index).writeFaults.push_back(fault);
}

std::optional<CallFault> BoardRack::takeCall(unsigned index, bool write)
{
    Slot& target = slot(index);
    const auto due = target.faults.find(++target.calls);
    if (due != target.faults.end()) {
        const CallFault fault = due->second;
        target.faults.erase(due);
        return fault;
    }
    if (!write || target.writeFaults.empty())
        return std::nullopt;
    const CallFault fault = target.writeFaults.front();
    target.writeFaults.pop_front();
    return fault;
}

sim::ControlResult BoardRack::transfer(unsigned index, const sim::SetupPacket& setup, std::span<std::uint8_t> data)
{
    Slot& target = slot(index);
    if (!target.plugged || !target.board || !target.board->powered())
        return {sim::TransferStatus::NoDevice, 0};
    target.board->advance(hostGap_);
    if (!target.board->onBus())
        return {sim::TransferStatus::NoDevice, 0};
    return target.board->control(setup, data);
}

void BoardRack::record(CallRecord call)
{
    const bool vendorRequest = call.call == LibraryCall::VendorRead || call.call == LibraryCall::VendorWrite;
    if (vendorRequest && call.device < kSlots && slot(call.device).foreign)
        ++foreignRequests_;
    if (keepingLog_)
        log_.push_back(std::move(call));
}

} // namespace rack
