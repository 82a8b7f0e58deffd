// SPDX-License-Identifier: MIT
#include "Eeprom24.h"

#include <algorithm>

namespace sim {

Eeprom24::Eeprom24(const EepromPart& part, std::vector<std::uint8_t> contents)
    : part_(part), memory_(std::move(contents)), pageBuffer_(part.PageSize)
{
    memory_.resize(part_.Size, 0xFF);
}

void Eeprom24::Store(std::size_t address, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t byte : bytes)
        memory_[address++ % part_.Size] = byte;
}

bool Eeprom24::Start(std::uint8_t addressByte, SimTime now)
{
    // A repeated START abandons a write that no STOP has committed.
    loadOrder_.clear();
    phase_ = Phase::Idle;
    if (!responding_ || Writing(now) || (addressByte >> 1) != part_.BusAddress)
        return false;
    const bool isRead = (addressByte & 1) != 0;
    phase_ = isRead ? Phase::Reading : Phase::WordAddress;
    wordAddress_ = 0;
    wordAddressBytesSeen_ = 0;
    return true;
}

bool Eeprom24::Write(std::uint8_t byte, SimTime)
{
    switch (phase_) {
    case Phase::WordAddress:
        wordAddress_ = (wordAddress_ << 8) | byte;
        if (++wordAddressBytesSeen_ == part_.AddressBytes) {
            pointer_ = wordAddress_ & (part_.Size - 1);
            phase_ = Phase::Writing;
        }
        return true;
    case Phase::Writing: Load(byte); return true;
    case Phase::Idle:
    case Phase::Reading: break;
    }
    return false;
}

void Eeprom24::Load(std::uint8_t byte)
{
    // Only the address bits inside the page advance, so a long write wraps onto the same page.
    const std::size_t offset = pointer_ & (part_.PageSize - 1);
    if (std::find(loadOrder_.begin(), loadOrder_.end(), offset) == loadOrder_.end())
        loadOrder_.push_back(offset);
    pageBuffer_[offset] = byte;
    pointer_ = (pointer_ & ~(part_.PageSize - 1)) | ((offset + 1) & (part_.PageSize - 1));
}

std::uint8_t Eeprom24::Read(bool masterAcks, SimTime)
{
    if (phase_ != Phase::Reading)
        return 0xFF; // nobody drives SDA; the pull-up reads as ones
    const std::uint8_t value = memory_[pointer_];
    pointer_ = (pointer_ + 1) & (part_.Size - 1);
    // A byte the master does not acknowledge ends the read: the part lets SDA go and waits
    // for a STOP or a new START.
    if (!masterAcks)
        phase_ = Phase::Idle;
    return value;
}

void Eeprom24::Stop(SimTime now)
{
    if (phase_ == Phase::Writing && !loadOrder_.empty())
        BeginWriteCycle(now);
    loadOrder_.clear();
    phase_ = Phase::Idle;
}

void Eeprom24::BeginWriteCycle(SimTime now)
{
    const std::size_t pageBase = pointer_ & ~(part_.PageSize - 1);
    programming_.clear();
    for (std::size_t offset : loadOrder_) {
        const std::size_t address = pageBase | offset;
        programming_.push_back({address, memory_[address]});
        memory_[address] = pageBuffer_[offset];
    }
    writeCycleStart_ = now;
    writeCycleEnd_ = now + kWriteCycle;
    if (writeCycleListener_)
        writeCycleListener_(now);
}

void Eeprom24::LosePower(SimTime now)
{
    if (Writing(now)) {
        const std::size_t count = programming_.size();
        for (std::size_t i = 0; i < count; ++i) {
            const SimTime programmedAt = writeCycleStart_ + kWriteCycle * (i + 1) / count;
            if (programmedAt > now)
                memory_[programming_[i].Address] = programming_[i].OldValue;
        }
        writeCycleEnd_ = now;
    }
    programming_.clear();
    loadOrder_.clear();
    phase_ = Phase::Idle;
    pointer_ = 0;
}

} // namespace sim
