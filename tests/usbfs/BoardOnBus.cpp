// SPDX-License-Identifier: MIT
#include "BoardOnBus.h"

#include "BoardRack.h"
#include "FirmwareLoad.h"
#include "usb_ch9.h"

#include <stdexcept>

namespace usbfs {

namespace {

constexpr std::uint8_t kStandardIn = USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_DEVICE;
constexpr std::uint8_t kStandardOut = USB_TYPE_STANDARD | USB_RECIP_DEVICE;

} // namespace

BoardOnBus::BoardOnBus(const rack::BoardRecipe& recipe)
    : recipe_(recipe), board_(recipe.Settings, recipe.EepromAtPowerUp)
{
}

std::vector<std::uint8_t> BoardOnBus::PowerUp(std::uint8_t address)
{
    const std::lock_guard lock(mutex_);
    board_.PowerUp();
    std::uint8_t none = 0;
    const sim::SetupPacket setAddress{kStandardOut, USB_REQ_SET_ADDRESS, address, 0, 0};
    if (board_.Control(setAddress, {&none, 0}).Status != sim::TransferStatus::Ok)
        throw std::runtime_error(recipe_.Name + " refused SET_ADDRESS");
    std::vector<std::uint8_t> descriptors = Descriptor(USB_DT_DEVICE, USB_DT_DEVICE_LENGTH);
    const std::vector<std::uint8_t> header = Descriptor(USB_DT_CONFIGURATION, USB_DT_CONFIGURATION_LENGTH);
    const auto totalLength = static_cast<std::uint16_t>(header.at(2) | header.at(3) << 8);
    const std::vector<std::uint8_t> configuration = Descriptor(USB_DT_CONFIGURATION, totalLength);
    descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
    if (!arrived_)
        Arrive();
    return descriptors;
}

std::vector<std::uint8_t> BoardOnBus::Descriptor(std::uint8_t type, std::uint16_t length)
{
    std::vector<std::uint8_t> bytes(length);
    const sim::SetupPacket setup{kStandardIn, USB_REQ_GET_DESCRIPTOR, static_cast<std::uint16_t>(type << 8), 0, length};
    const sim::ControlResult result = board_.Control(setup, bytes);
    if (result.Status != sim::TransferStatus::Ok || result.Transferred != length)
        throw std::runtime_error(recipe_.Name + " did not give descriptor " + std::to_string(type));
    return bytes;
}

// What happened to the board between its power-up and its arrival on the bus, per its recipe.
void BoardOnBus::Arrive()
{
    arrived_ = true;
    if (!recipe_.Helper.empty()) {
        if (sim::LoadFirmware(board_, recipe_.Helper).Status != sim::TransferStatus::Ok)
            throw std::runtime_error("loading the helper firmware into " + recipe_.Name + " failed");
        board_.Advance(rack::BoardRack::kDefaultHostGap);
    }
    // After the helper has started: it takes its descriptors' IDs from the header it finds then.
    if (recipe_.EepromAfterPowerUp && board_.Eeprom())
        board_.Eeprom()->Store(0, *recipe_.EepromAfterPowerUp);
    if (recipe_.EepromDiesAfterPowerUp && board_.Eeprom())
        board_.Eeprom()->SetResponding(false);
}

void BoardOnBus::PowerDown()
{
    const std::lock_guard lock(mutex_);
    board_.PowerDown();
}

bool BoardOnBus::Powered() const
{
    const std::lock_guard lock(mutex_);
    return board_.Powered();
}

void BoardOnBus::StopAnswering()
{
    const std::lock_guard lock(mutex_);
    board_.StopAnswering();
}

sim::ControlResult BoardOnBus::Transfer(const sim::SetupPacket& setup, std::span<std::uint8_t> data)
{
    const std::lock_guard lock(mutex_);
    ++transfers_;
    board_.Advance(rack::BoardRack::kDefaultHostGap);
    return board_.Control(setup, data);
}

sim::UsbIds BoardOnBus::Ids() const
{
    const std::lock_guard lock(mutex_);
    return board_.Ids();
}

std::vector<std::uint8_t> BoardOnBus::Eeprom()
{
    const std::lock_guard lock(mutex_);
    const sim::Eeprom24* part = board_.Eeprom();
    if (!part)
        return {};
    const auto contents = part->Contents();
    return {contents.begin(), contents.end()};
}

unsigned BoardOnBus::PowerUps() const
{
    const std::lock_guard lock(mutex_);
    return board_.PowerUps();
}

unsigned BoardOnBus::Transfers() const
{
    const std::lock_guard lock(mutex_);
    return transfers_;
}

} // namespace usbfs
