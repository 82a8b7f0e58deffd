// SPDX-License-Identifier: MIT
#include "Board.h"

#include "BootRom.h"
#include "fx2_boot.h"
#include "usb_ch9.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace sim {

namespace {

constexpr std::uint8_t kStandardIn = USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_DEVICE;
constexpr std::uint8_t kStandardOut = USB_TYPE_STANDARD | USB_RECIP_DEVICE;
constexpr std::uint16_t kDeviceDescriptor = USB_DT_DEVICE << 8;
constexpr std::uint16_t kConfigurationDescriptor = USB_DT_CONFIGURATION << 8;
constexpr std::uint8_t kLastAddress = 127;

std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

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

// RAM first, then scratch RAM, from one stream.
std::vector<std::uint8_t> Board::powerUpPattern(std::size_t size) const
{
    std::vector<std::uint8_t> pattern(size);
    std::uint32_t state = 0x9E3779B9u * (powerUps_ + 1);
    for (auto& byte : pattern) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
    }
    return pattern;
}

void Board::powerUp()
{
    if (powered())
        return;
    ++powerUps_;
    answering_ = true;
    refusal_.clear();
    const BootOutcome boot = runBootRom(eeprom_.get(), offTime_);
    bootIds_ = boot.ids;
    ids_ = boot.ids;
    enumerationFailure_.clear();
    const std::size_t ramSize = Fx2Chip::ramSize(settings_.chip.variant);
    std::vector<std::uint8_t> ram = powerUpPattern(ramSize + fx2::reg::SCRATCH_SIZE);
    std::vector<std::uint8_t> scratch(ram.begin() + static_cast<std::ptrdiff_t>(ramSize), ram.end());
    ram.resize(ramSize);
    chip_ = std::make_unique<Fx2Chip>(settings_.chip, std::move(ram), std::move(scratch), boot.finished);
    chip_->i2c().attach(eeprom_.get());
    chip_->i2c().setBootIdBits(boot.i2csIdBits);
}

void Board::powerDown()
{
    if (powered())
        losePower(chip_->now());
}

void Board::losePower(SimTime at)
{
    connectionsBefore_ += chip_->link().attachments();
    offTime_ = at;
    if (eeprom_)
        eeprom_->losePower(at);
    chip_.reset();
    powerCutAt_.reset();
}

std::uint64_t Board::connections() const
{
    return connectionsBefore_ + (powered() ? chip_->link().attachments() : 0);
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

bool Board::onBus() const
{
    return powered() && chip_->link().state() == UsbLink::State::Enumerated;
}

void Board::runTo(SimTime until)
{
    while (powered()) {
        if (chip_->link().state() == UsbLink::State::AwaitingHost) {
            enumerate();
            continue;
        }
        if (chip_->now() >= until)
            break;
        // Short slices keep a power cut scheduled from inside the run close to its time; with
        // none armed the run goes in one piece, which spares thousands of slices per host gap.
        const bool cutArmed = powerCutInto_ || powerCutAt_;
        SimTime stop = cutArmed ? std::min(until, chip_->now() + kHostPollInterval) : until;
        if (powerCutAt_)
            stop = std::min(stop, std::max(*powerCutAt_, chip_->now()));
        try {
            chip_->runUntil(stop);
        } catch (const Unmodelled& refusal) {
            refuse(refusal);
        }
        if (powerCutAt_ && chip_->now() >= *powerCutAt_)
            losePower(*powerCutAt_);
    }
    if (!powered())
        offTime_ = std::max(offTime_, until);
}

void Board::settleConnection()
{
    while (powered()) {
        const UsbLink& link = chip_->link();
        if (link.state() == UsbLink::State::AwaitingHost)
            runTo(now());
        else if (const auto next = link.nextEvent())
            runTo(*next);
        else
            return;
    }
}

void Board::enumerate()
{
    const std::uint64_t attachment = chip_->link().attachments();
    chip_->link().beginEnumeration();
    defaultDevice_ = DefaultDevice(bootIds_);
    std::array<std::uint8_t, USB_DT_DEVICE_LENGTH> device{};
    std::array<std::uint8_t, USB_DT_CONFIGURATION_LENGTH> header{};
    lastAddress_ = static_cast<std::uint8_t>(lastAddress_ % kLastAddress + 1);
    std::string failure = enumerationStep(USB_REQ_GET_DESCRIPTOR, kDeviceDescriptor, device);
    if (failure.empty())
        failure = enumerationStep(USB_REQ_SET_ADDRESS, lastAddress_, {});
    if (failure.empty())
        failure = enumerationStep(USB_REQ_GET_DESCRIPTOR, kConfigurationDescriptor, header);
    std::vector<std::uint8_t> configuration(failure.empty() ? word(header, 2) : 0);
    if (failure.empty())
        failure = enumerationStep(USB_REQ_GET_DESCRIPTOR, kConfigurationDescriptor, configuration);
    if (failure.empty())
        failure = enumerationStep(USB_REQ_SET_CONFIGURATION, header[5], {});
    // The board may have lost power or left the bus again while it answered.
    if (!powered() || chip_->link().attachments() != attachment || chip_->link().state() != UsbLink::State::Enumerating)
        return;
    enumerationFailure_ = failure;
    if (failure.empty())
        ids_ = {word(device, 8), word(device, 10), word(device, 12)};
    chip_->link().endEnumeration(failure.empty());
}

// One request of the enumeration; an IN request must fill `data` completely. Returns what
// went wrong, or nothing.
std::string Board::enumerationStep(std::uint8_t request, std::uint16_t value, std::span<std::uint8_t> data)
{
    const std::uint8_t type = request == USB_REQ_GET_DESCRIPTOR ? kStandardIn : kStandardOut;
    const SetupPacket setup{type, request, value, 0, static_cast<std::uint16_t>(data.size())};
    if (!powered())
        return "power lost";
    const ControlResult result = transfer(setup, data);
    const std::string what = "standard request " + std::to_string(request);
    if (result.status != TransferStatus::Ok)
        return what + " failed with transfer status " + std::to_string(static_cast<int>(result.status));
    if (result.transferred != data.size())
        return what + " moved " + std::to_string(result.transferred) + " of " + std::to_string(data.size()) + " bytes";
    return {};
}

ControlResult Board::control(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    if (data.size() < setup.wLength)
        throw std::invalid_argument("control transfer buffer shorter than wLength");
    settleConnection();
    if (!onBus())
        return {TransferStatus::NoDevice, 0};
    return transfer(setup, data);
}

ControlResult Board::transfer(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    const bool setAddress = setup.isStandard() && setup.bRequest == USB_REQ_SET_ADDRESS;
    if (!setAddress || settings_.chip.setAddressRaisesSudav)
        chip_->receiveSetup(setup);
    if (!answering_) {
        advance(transferTimeout_);
        return {powered() ? TransferStatus::Timeout : TransferStatus::NoDevice, 0};
    }
    if (setup.isVendor() && setup.bRequest == FX2_REQ_RAM)
        return coreServed([&] { return firmwareLoad(setup, data); });
    if (setAddress) {
        return coreServed([&] {
            chip_->setFunctionAddress(static_cast<std::uint8_t>(setup.wValue & 0x7F));
            return std::size_t{0};
        });
    }
    if (chip_->renumerated())
        return firmwareServed(setup, data);
    defaultDevice_.setHighSpeed(chip_->link().highSpeed());
    const ControlResult result = defaultDevice_.handle(setup, data);
    advance(kCoreTransferTime);
    return result;
}

// The core's transfer takes its bus time while the firmware runs: the data stage moves half way
// (`moveData` returns the bytes moved), the status stage ends it. A STALL the firmware writes
// meanwhile is counted, not obeyed (Board.h).
ControlResult Board::coreServed(const std::function<std::size_t()>& moveData)
{
    const unsigned stallsBefore = chip_->endpoint0().stallWrites();
    advance(kCoreTransferTime / 2);
    if (!powered())
        return {TransferStatus::NoDevice, 0};
    const std::size_t moved = moveData();
    advance(kCoreTransferTime / 2);
    if (!powered())
        return {TransferStatus::NoDevice, 0};
    if (chip_->endpoint0().stallWrites() != stallsBefore)
        ++coreTransferStalls_;
    return {TransferStatus::Ok, moved};
}

std::size_t Board::firmwareLoad(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    for (std::size_t i = 0; i < setup.wLength; ++i) {
        const auto address = static_cast<std::uint16_t>(setup.wValue + i);
        if (setup.isIn())
            data[i] = chip_->hostRead(address);
        else
            chip_->hostWrite(address, data[i]);
    }
    return setup.wLength;
}

// What the USB core refuses while it serves the host stems from what the firmware did last.
ControlEndpoint::Progress Board::serviceEndpoint0(const SetupPacket& setup, std::span<std::uint8_t> data,
                                                  std::size_t& done)
{
    try {
        return chip_->endpoint0().serviceHost(setup, data, done);
    } catch (const Unmodelled& refusal) {
        try {
            chip_->core().rethrowWithTrace(refusal);
        } catch (const Unmodelled& traced) {
            refuse(traced);
        }
    }
}

// Only this board stops: its core and its answers, until the next power-up.
void Board::refuse(const Unmodelled& refusal)
{
    refusal_ = refusal.what();
    chip_->stopCore();
    answering_ = false;
    throw refusal;
}

ControlResult Board::firmwareServed(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    const SimTime deadline = now() + transferTimeout_;
    std::size_t done = 0;
    // A firmware that leaves the bus ends the transfer: the host sees the device go.
    while (powered() && (onBus() || chip_->link().state() == UsbLink::State::Enumerating)) {
        switch (serviceEndpoint0(setup, data, done)) {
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
