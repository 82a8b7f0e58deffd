// SPDX-License-Identifier: MIT
#include "Board.h"

#include "BootRom.h"
#include "helper_protocol.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

constexpr std::uint8_t kFirmwareLoadRequest = HELPER_REQ_RAM;
constexpr std::uint8_t kSetAddress = 5;

} // namespace

Board::Board(const BoardSettings& settings, std::vector<std::uint8_t> eepromContents) : settings_(settings)
{
    if (settings_.eeprom) {
        eeprom_ = std::make_unique<Eeprom24>(*settings_.eeprom, std::move(eepromContents));
        eeprom_->setWriteCycleListener([this](SimTime start) {
            if (powerCutInto_)
                powerCutAt_ = start + *powerCutInto_;
            powerCutInto_.reset();
        });
    }
}

std::vector<std::uint8_t> Board::powerUpRam() const
{
    std::vector<std::uint8_t> ram(Fx2Chip::ramSize(settings_.chip.variant));
    std::uint32_t state = 0x9E3779B9u * (powerUps_ + 1);
    for (auto& byte : ram) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
    }
    return ram;
}

void Board::powerUp()
{
    if (powered())
        return;
    ++powerUps_;
    answering_ = true;
    const BootOutcome boot = runBootRom(eeprom_.get(), offTime_);
    ids_ = boot.ids;
    defaultDevice_ = DefaultDevice(ids_);
    chip_ = std::make_unique<Fx2Chip>(settings_.chip, powerUpRam(), boot.finished);
    chip_->i2c().attach(eeprom_.get());
    chip_->i2c().setBootIdBits(boot.i2csIdBits);
}

void Board::powerDown()
{
    if (!powered())
        return;
    offTime_ = chip_->now();
    if (eeprom_)
        eeprom_->losePower(offTime_);
    chip_.reset();
    powerCutAt_.reset();
}

SimTime Board::now() const
{
    return powered() ? chip_->now() : offTime_;
}

Fx2Chip& Board::chip()
{
    if (!powered())
        throw std::logic_error("the board has no power");
    return *chip_;
}

void Board::advance(SimDuration duration)
{
    runTo(now() + duration);
}

void Board::runTo(SimTime until)
{
    while (powered() && chip_->now() < until) {
        // Short slices keep a power cut scheduled from inside the run close to its time; with
        // none armed the run goes in one piece, which spares thousands of slices per host gap.
        const bool cutArmed = powerCutInto_ || powerCutAt_;
        SimTime stop = cutArmed ? std::min(until, chip_->now() + kHostPollInterval) : until;
        if (powerCutAt_)
            stop = std::min(stop, std::max(*powerCutAt_, chip_->now()));
        chip_->runUntil(stop);
        if (powerCutAt_ && chip_->now() >= *powerCutAt_) {
            const SimTime cut = *powerCutAt_;
            chip_.reset();
            offTime_ = cut;
            eeprom_->losePower(cut);
            powerCutAt_.reset();
        }
    }
    if (!powered())
        offTime_ = std::max(offTime_, until);
}

ControlResult Board::control(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    if (data.size() < setup.wLength)
        throw std::invalid_argument("control transfer buffer shorter than wLength");
    if (!powered())
        return {TransferStatus::NoDevice, 0};
    chip_->receiveSetup(setup);
    if (!answering_) {
        advance(kTransferTimeout);
        return {powered() ? TransferStatus::Timeout : TransferStatus::NoDevice, 0};
    }
    if (setup.isVendor() && setup.bRequest == kFirmwareLoadRequest)
        return firmwareLoad(setup, data);
    if (setup.isStandard() && setup.bRequest == kSetAddress) {
        // The USB core answers SET_ADDRESS itself, whoever has endpoint 0.
        chip_->setFunctionAddress(static_cast<std::uint8_t>(setup.wValue & 0x7F));
        advance(kCoreTransferTime);
        return {TransferStatus::Ok, 0};
    }
    if (chip_->renumerated())
        return firmwareServed(setup, data);
    const ControlResult result = defaultDevice_.handle(setup, data);
    advance(kCoreTransferTime);
    return result;
}

ControlResult Board::firmwareLoad(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    for (std::size_t i = 0; i < setup.wLength; ++i) {
        const auto address = static_cast<std::uint16_t>(setup.wValue + i);
        if (setup.isIn())
            data[i] = chip_->hostRead(address);
        else
            chip_->hostWrite(address, data[i]);
    }
    advance(kCoreTransferTime);
    return {TransferStatus::Ok, setup.wLength};
}

ControlResult Board::firmwareServed(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    const SimTime deadline = now() + kTransferTimeout;
    std::size_t done = 0;
    while (powered()) {
        switch (chip_->endpoint0().serviceHost(setup, data, done)) {
        case ControlEndpoint::Progress::Completed: return {TransferStatus::Ok, done};
        case ControlEndpoint::Progress::Stalled: return {TransferStatus::Stall, done};
        case ControlEndpoint::Progress::Overflow: return {TransferStatus::Overflow, done};
        case ControlEndpoint::Progress::Pending: break;
        }
        if (now() >= deadline)
            return {TransferStatus::Timeout, done};
        advance(kHostPollInterval);
    }
    return {TransferStatus::NoDevice, done};
}

} // namespace sim
