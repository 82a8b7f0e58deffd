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

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

Board::Board(const BoardSettings& settings, std::vector<std::uint8_t> eepromContents) : settings_(settings)
{
    if (settings_.Eeprom) {
        eeprom_ = std::make_unique<Eeprom24>(*settings_.Eeprom, std::move(eepromContents));
        eeprom_->SetWriteCycleListener([this](SimTime start) {
            if (powerCutInto_)
                powerCutAt_ = start + *powerCutInto_;
            powerCutInto_.reset();
        });
    }
}

// RAM first, then scratch RAM, from one stream.
std::vector<std::uint8_t> Board::PowerUpPattern(std::size_t size) const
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

void Board::PowerUp()
{
    if (Powered())
        return;
    ++powerUps_;
    answering_ = true;
    refusal_.clear();
    const BootOutcome boot = RunBootRom(eeprom_.get(), offTime_);
    bootIds_ = boot.Ids;
    ids_ = boot.Ids;
    enumerationFailure_.clear();
    const std::size_t ramSize = Fx2Chip::RamSize(settings_.Chip.Variant);
    std::vector<std::uint8_t> ram = PowerUpPattern(ramSize + fx2::reg::SCRATCH_SIZE);
    std::vector<std::uint8_t> scratch(ram.begin() + static_cast<std::ptrdiff_t>(ramSize), ram.end());
    ram.resize(ramSize);
    chip_ = std::make_unique<Fx2Chip>(settings_.Chip, std::move(ram), std::move(scratch), boot.Finished);
    chip_->I2c().Attach(eeprom_.get());
    chip_->I2c().SetBootIdBits(boot.I2csIdBits);
}

void Board::PowerDown()
{
    if (Powered())
        LosePower(chip_->Now());
}

void Board::LosePower(SimTime at)
{
    connectionsBefore_ += chip_->Link().Attachments();
    offTime_ = at;
    if (eeprom_)
        eeprom_->LosePower(at);
    chip_.reset();
    powerCutAt_.reset();
}

std::uint64_t Board::Connections() const
{
    return connectionsBefore_ + (Powered() ? chip_->Link().Attachments() : 0);
}

SimTime Board::Now() const
{
    return Powered() ? chip_->Now() : offTime_;
}

Fx2Chip& Board::Chip()
{
    if (!Powered())
        throw std::logic_error("the board has no power");
    return *chip_;
}

void Board::Advance(SimDuration duration)
{
    RunTo(Now() + duration);
}

bool Board::OnBus() const
{
    return Powered() && chip_->Link().CurrentState() == UsbLink::State::Enumerated;
}

void Board::RunTo(SimTime until)
{
    while (Powered()) {
        if (chip_->Link().CurrentState() == UsbLink::State::AwaitingHost) {
            Enumerate();
            continue;
        }
        if (chip_->Now() >= until)
            break;
        // Short slices keep a power cut scheduled from inside the run close to its time; with
        // none armed the run goes in one piece, which spares thousands of slices per host gap.
        const bool cutArmed = powerCutInto_ || powerCutAt_;
        SimTime stop = cutArmed ? std::min(until, chip_->Now() + kHostPollInterval) : until;
        if (powerCutAt_)
            stop = std::min(stop, std::max(*powerCutAt_, chip_->Now()));
        try {
            chip_->RunUntil(stop);
        } catch (const Unmodelled& refusal) {
            Refuse(refusal);
        }
        if (powerCutAt_ && chip_->Now() >= *powerCutAt_)
            LosePower(*powerCutAt_);
    }
    if (!Powered())
        offTime_ = std::max(offTime_, until);
}

void Board::SettleConnection()
{
    while (Powered()) {
        const UsbLink& link = chip_->Link();
        if (link.CurrentState() == UsbLink::State::AwaitingHost)
            RunTo(Now());
        else if (const auto next = link.NextEvent())
            RunTo(*next);
        else
            return;
    }
}

void Board::Enumerate()
{
    const std::uint64_t attachment = chip_->Link().Attachments();
    chip_->Link().BeginEnumeration();
    defaultDevice_ = DefaultDevice(bootIds_);
    std::array<std::uint8_t, USB_DT_DEVICE_LENGTH> device{};
    std::array<std::uint8_t, USB_DT_CONFIGURATION_LENGTH> header{};
    lastAddress_ = static_cast<std::uint8_t>(lastAddress_ % kLastAddress + 1);
    std::string failure = EnumerationStep(USB_REQ_GET_DESCRIPTOR, kDeviceDescriptor, device);
    if (failure.empty())
        failure = EnumerationStep(USB_REQ_SET_ADDRESS, lastAddress_, {});
    if (failure.empty())
        failure = EnumerationStep(USB_REQ_GET_DESCRIPTOR, kConfigurationDescriptor, header);
    std::vector<std::uint8_t> configuration(failure.empty() ? Word(header, 2) : 0);
    if (failure.empty())
        failure = EnumerationStep(USB_REQ_GET_DESCRIPTOR, kConfigurationDescriptor, configuration);
    if (failure.empty())
        failure = EnumerationStep(USB_REQ_SET_CONFIGURATION, header[5], {});
    // The board may have lost power or left the bus again while it answered.
    if (!Powered() || chip_->Link().Attachments() != attachment ||
        chip_->Link().CurrentState() != UsbLink::State::Enumerating)
        return;
    enumerationFailure_ = failure;
    if (failure.empty())
        ids_ = {Word(device, 8), Word(device, 10), Word(device, 12)};
    chip_->Link().EndEnumeration(failure.empty());
}

// One request of the enumeration; an IN request must fill `data` completely. Returns what
// went wrong, or nothing.
std::string Board::EnumerationStep(std::uint8_t request, std::uint16_t value, std::span<std::uint8_t> data)
{
    const std::uint8_t type = request == USB_REQ_GET_DESCRIPTOR ? kStandardIn : kStandardOut;
    const SetupPacket setup{type, request, value, 0, static_cast<std::uint16_t>(data.size())};
    if (!Powered())
        return "power lost";
    const ControlResult result = Transfer(setup, data);
    const std::string what = "standard request " + std::to_string(request);
    if (result.Status != TransferStatus::Ok)
        return what + " failed with transfer status " + std::to_string(static_cast<int>(result.Status));
    if (result.Transferred != data.size())
        return what + " moved " + std::to_string(result.Transferred) + " of " + std::to_string(data.size()) + " bytes";
    return {};
}

ControlResult Board::Control(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    if (data.size() < setup.wLength)
        throw std::invalid_argument("control transfer buffer shorter than wLength");
    SettleConnection();
    if (!OnBus())
        return {TransferStatus::NoDevice, 0};
    return Transfer(setup, data);
}

ControlResult Board::Transfer(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    const bool setAddress = setup.IsStandard() && setup.bRequest == USB_REQ_SET_ADDRESS;
    if (!setAddress || settings_.Chip.SetAddressRaisesSudav)
        chip_->ReceiveSetup(setup);
    if (!answering_) {
        Advance(transferTimeout_);
        return {Powered() ? TransferStatus::Timeout : TransferStatus::NoDevice, 0};
    }
    if (setup.IsVendor() && setup.bRequest == FX2_REQ_RAM)
        return CoreServed([&] { return FirmwareLoad(setup, data); });
    if (setAddress) {
        return CoreServed([&] {
            chip_->SetFunctionAddress(static_cast<std::uint8_t>(setup.wValue & 0x7F));
            return std::size_t{0};
        });
    }
    if (chip_->Renumerated())
        return FirmwareServed(setup, data);
    defaultDevice_.SetHighSpeed(chip_->Link().HighSpeed());
    const ControlResult result = defaultDevice_.Handle(setup, data);
    Advance(kCoreTransferTime);
    return result;
}

// The core's transfer takes its bus time while the firmware runs: the data stage moves half way
// (`moveData` returns the bytes moved), the status stage ends it. A STALL the firmware writes
// meanwhile is counted, not obeyed (Board.h).
ControlResult Board::CoreServed(const std::function<std::size_t()>& moveData)
{
    const unsigned stallsBefore = chip_->Endpoint0().StallWrites();
    Advance(kCoreTransferTime / 2);
    if (!Powered())
        return {TransferStatus::NoDevice, 0};
    const std::size_t moved = moveData();
    Advance(kCoreTransferTime / 2);
    if (!Powered())
        return {TransferStatus::NoDevice, 0};
    if (chip_->Endpoint0().StallWrites() != stallsBefore)
        ++coreTransferStalls_;
    return {TransferStatus::Ok, moved};
}

std::size_t Board::FirmwareLoad(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    for (std::size_t i = 0; i < setup.wLength; ++i) {
        const auto address = static_cast<std::uint16_t>(setup.wValue + i);
        if (setup.IsIn())
            data[i] = chip_->HostRead(address);
        else
            chip_->HostWrite(address, data[i]);
    }
    return setup.wLength;
}

// What the USB core refuses while it serves the host stems from what the firmware did last.
ControlEndpoint::Progress Board::ServiceEndpoint0(const SetupPacket& setup, std::span<std::uint8_t> data,
                                                  std::size_t& done)
{
    try {
        return chip_->Endpoint0().ServiceHost(setup, data, done);
    } catch (const Unmodelled& refusal) {
        try {
            chip_->Core().RethrowWithTrace(refusal);
        } catch (const Unmodelled& traced) {
            Refuse(traced);
        }
    }
}

// Only this board stops: its core and its answers, until the next power-up.
void Board::Refuse(const Unmodelled& refusal)
{
    refusal_ = refusal.what();
    chip_->StopCore();
    answering_ = false;
    throw refusal;
}

ControlResult Board::FirmwareServed(const SetupPacket& setup, std::span<std::uint8_t> data)
{
    const SimTime deadline = Now() + transferTimeout_;
    std::size_t done = 0;
    // A firmware that leaves the bus ends the transfer: the host sees the device go.
    while (Powered() && (OnBus() || chip_->Link().CurrentState() == UsbLink::State::Enumerating)) {
        switch (ServiceEndpoint0(setup, data, done)) {
        case ControlEndpoint::Progress::Completed: return {TransferStatus::Ok, done};
        case ControlEndpoint::Progress::Stalled: return {TransferStatus::Stall, done};
        case ControlEndpoint::Progress::Overflow: return {TransferStatus::Overflow, done};
        case ControlEndpoint::Progress::Pending: break;
        }
        if (Now() >= deadline)
            return {TransferStatus::Timeout, done};
        Advance(kHostPollInterval);
    }
    return {TransferStatus::NoDevice, done};
}

} // namespace sim
