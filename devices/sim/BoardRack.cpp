// SPDX-License-Identifier: MIT
#include "BoardRack.h"

#include <stdexcept>

namespace rack {

BoardRack::Slot& BoardRack::SlotAt(unsigned index)
{
    if (index >= kSlots)
        throw std::out_of_range("rack slot " + std::to_string(index));
    return slots_[index];
}

const BoardRack::Slot& BoardRack::SlotAt(unsigned index) const
{
    if (index >= kSlots)
        throw std::out_of_range("rack slot " + std::to_string(index));
    return slots_[index];
}

void BoardRack::Plug(unsigned index, const BoardRecipe& recipe)
{
    Slot& target = SlotAt(index);
    auto board = std::make_unique<sim::Board>(recipe.Settings, recipe.EepromAtPowerUp);
    board->PowerUp();
    board->SettleConnection();
    if (!recipe.Helper.empty()) {
        const sim::ControlResult load = sim::LoadFirmware(*board, recipe.Helper);
        if (load.Status != sim::TransferStatus::Ok)
            throw std::runtime_error("loading the helper firmware into " + recipe.Name + " failed");
        board->Advance(hostGap_);
    }
    // After the helper has started: it takes its descriptors' IDs from the header it finds then.
    if (recipe.EepromAfterPowerUp && board->Eeprom())
        board->Eeprom()->Store(0, *recipe.EepromAfterPowerUp);
    if (recipe.EepromDiesAfterPowerUp && board->Eeprom())
        board->Eeprom()->SetResponding(false);
    target = Slot{std::move(board), recipe.Name, recipe.Foreign, true, 0, {}};
    changes_.Raise();
}

void BoardRack::Unplug(unsigned index)
{
    Slot& target = SlotAt(index);
    if (target.Board)
        target.Board->PowerDown();
    target.Plugged = false;
    changes_.Raise();
}

void BoardRack::Replug(unsigned index)
{
    Slot& target = SlotAt(index);
    if (!target.Board)
        throw std::out_of_range("rack slot " + std::to_string(index) + " is empty");
    target.Board->PowerDown();
    target.Board->PowerUp();
    target.Board->SettleConnection();
    target.Plugged = true;
    changes_.Raise();
}

void BoardRack::Remove(unsigned index)
{
    SlotAt(index) = Slot{};
    changes_.Raise();
}

void BoardRack::RemoveAll()
{
    for (Slot& each : slots_)
        each = Slot{};
    log_.clear();
    foreignRequests_ = 0;
    changes_.Raise();
}

bool BoardRack::Occupied(unsigned index) const
{
    return SlotAt(index).Board != nullptr;
}

bool BoardRack::Present(unsigned index) const
{
    const Slot& target = SlotAt(index);
    return target.Plugged && target.Board && target.Board->OnBus();
}

// A board whose firmware meets a refusal stops alone; the others still run, and the first
// refusal is passed on afterwards.
void BoardRack::RunBoardsOffTheBus()
{
    std::optional<sim::Unmodelled> refused;
    for (Slot& each : slots_) {
        if (!each.Plugged || !each.Board || !each.Board->Powered() || each.Board->OnBus())
            continue;
        try {
            each.Board->Advance(hostGap_);
        } catch (const sim::Unmodelled& refusal) {
            if (!refused)
                refused = refusal;
        }
    }
    if (refused)
        throw *refused;
}

void BoardRack::RunPluggedBoards(sim::SimDuration duration)
{
    for (Slot& each : slots_) {
        if (!each.Plugged || !each.Board || !each.Board->Powered())
            continue;
        try {
            each.Board->Advance(duration);
        } catch (const sim::Unmodelled&) {
            // Recorded by the board, which has stopped.
        }
    }
}

std::uint32_t BoardRack::PresentMask() const
{
    std::uint32_t mask = 0;
    for (unsigned index = 0; index < kSlots; ++index)
        if (Present(index))
            mask |= std::uint32_t{1} << index;
    return mask;
}

bool BoardRack::Foreign(unsigned index) const
{
    return SlotAt(index).Foreign;
}

const std::string& BoardRack::Name(unsigned index) const
{
    return SlotAt(index).Name;
}

sim::Board& BoardRack::Board(unsigned index)
{
    Slot& target = SlotAt(index);
    if (!target.Board)
        throw std::out_of_range("rack slot " + std::to_string(index) + " is empty");
    return *target.Board;
}

std::vector<std::uint8_t> BoardRack::Eeprom(unsigned index)
{
    sim::Eeprom24* part = Board(index).Eeprom();
    if (part == nullptr)
        return {};
    const auto contents = part->Contents();
    return {contents.begin(), contents.end()};
}

void BoardRack::WriteEeprom(unsigned index, std::size_t address, std::span<const std::uint8_t> bytes)
{
    if (sim::Eeprom24* part = Board(index).Eeprom())
        part->Store(address, bytes);
}

void BoardRack::SilenceEeprom(unsigned index)
{
    if (sim::Eeprom24* part = Board(index).Eeprom())
        part->SetResponding(false);
}

void BoardRack::LosePowerDuringNextEepromWrite(unsigned index, sim::SimDuration into)
{
    Board(index).LosePowerDuringNextEepromWrite(into);
}

void BoardRack::InjectFault(unsigned index, unsigned nthCall, const CallFault& fault)
{
    if (nthCall == 0)
        throw std::invalid_argument("calls are counted from 1");
    Slot& target = SlotAt(index);
    target.Faults[target.Calls + nthCall] = fault;
}

void BoardRack::FailNextWrite(unsigned index, const CallFault& fault)
{
    SlotAt(index).WriteFaults.push_back(fault);
}

std::optional<CallFault> BoardRack::TakeCall(unsigned index, bool write)
{
    Slot& target = SlotAt(index);
    const auto due = target.Faults.find(++target.Calls);
    if (due != target.Faults.end()) {
        const CallFault fault = due->second;
        target.Faults.erase(due);
        return fault;
    }
    if (!write || target.WriteFaults.empty())
        return std::nullopt;
    const CallFault fault = target.WriteFaults.front();
    target.WriteFaults.pop_front();
    return fault;
}

sim::ControlResult BoardRack::Transfer(unsigned index, const sim::SetupPacket& setup, std::span<std::uint8_t> data)
{
    Slot& target = SlotAt(index);
    if (!target.Plugged || !target.Board || !target.Board->Powered())
        return {sim::TransferStatus::NoDevice, 0};
    target.Board->Advance(hostGap_);
    if (!target.Board->OnBus())
        return {sim::TransferStatus::NoDevice, 0};
    return target.Board->Control(setup, data);
}

void BoardRack::Record(CallRecord call)
{
    const bool vendorRequest = call.Call == LibraryCall::VendorRead || call.Call == LibraryCall::VendorWrite;
    if (vendorRequest && call.Device < kSlots && SlotAt(call.Device).Foreign)
        ++foreignRequests_;
    if (keepingLog_)
        log_.push_back(std::move(call));
}

} // namespace rack
