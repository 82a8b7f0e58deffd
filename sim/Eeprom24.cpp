// SPDX-License-Identifier: MIT
#include "Eeprom24.h"

#include <algorithm>

namespace sim {

Eeprom24::Eeprom24(const EepromPart& part, std::vector<std::uint8_t> contents)
    : part_(part), memory_(std::move(contents)), pageBuffer_(part.pageSize)
{
    memory_.resize(part_.size, 0xFF);
}

void Eeprom24::store(std::size_t address, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t byte : bytes)
        memory_[address++ % part_.size] = byte;
}

bool Eeprom24::start(std::uint8_t addressByte, SimTime now)
{
    // A repeated START abandons a write that no STOP has committed.
    loadOrder_.clear();
    phase_ = Phase::Idle;
    if (!responding_ || writing(now) || (addressByte >> 1) != part_.busAddress)
        return false;
    const bool isRead = (addressByte & 1) != 0;
    phase_ = isRead ? Phase::Reading : Phase::WordAddress;
    wordAddress_ = 0;
    wordAddressBytesSeen_ = 0;
    return true;
}

bool Eeprom24::write(std::uint8_t byte, SimTime)
{
    switch (phase_) {
    case Phase::WordAddress:
        wordAddress_ = (wordAddress_ << 8) | byte;
        if (++wordAddressBytesSeen_ == part_.addressBytes) {
            pointer_ = wordAddress_ & (part_.size - 1);
            phase_ = Phase::Writing;
        }
        return true;
    case Phase::Writing: load(byte); return true;
    case Phase::Idle:
    case Phase::Reading: break;
    }
    return false;
}

void Eeprom24::load(std::uint8_t byte)
{
    // Only the address bits inside the page advance, so a long write wraps onto the same page.
    const std::size_t offset = pointer_ & (part_.pageSize - 1);
    if (std::find(loadOrder_.begin(), loadOrder_.end(), offset) == loadOrder_.end())
        loadOrder_.push_back(offset);
    pageBuffer_[offset] = byte;
    pointer_ = (pointer_ & ~(part_.pageSize - 1)) | ((offset + 1) & (part_.pageSize - 1));
}

std::uint8_t Eeprom24::read(bool masterAcks, SimTime)
{
    if (phase_ != Phase::Reading)
        return 0xFF; // nobody drives SDA; the pull-up reads as ones
    const std::uint8_t value = memory_[pointer_];
    pointer_ = (pointer_ + 1) & (part_.size - 1);
    // A byte the master does not acknowledge ends the read: the part lets SDA go and waits
    // for a STOP or a new START.
    if (!masterAcks)
        phase_ = Phase::Idle;
    return value;
}

void Eeprom24::stop(SimTime now)
{
    if (phase_ == Phase::Writing && !loadOrder_.empty())
        beginWriteCycle(now);
    loadOrder_.clear();
    phase_ = Phase::Idle;
}

void Eeprom24::beginWriteCycle(SimTime now)
{
    const std::size_t pageBase = pointer_ & ~(part_.pageSize - 1);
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

void Eeprom24::losePower(SimTime now)
{
    if (writing(now)) {
        const std::size_t count = programming_.size();
        for (std::size_t i = 0; i < count; ++i) {
            const SimTime programmedAt = writeCycleStart_ + kWriteCycle * (i + 1) / count;
            if (programmedAt > now)
                memory_[programming_[i].address] = programming_[i].oldValue;
        }
        writeCycleEnd_ = now;
    }
    programming_.clear();
    loadOrder_.clear();
    phase_ = Phase::Idle;
    pointer_ = 0;
}

} // namespace sim
