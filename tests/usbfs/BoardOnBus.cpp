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
    : recipe_(recipe), board_(recipe.settings, recipe.eepromAtPowerUp)
{
}

std::vector<std::uint8_t> BoardOnBus::powerUp(std::uint8_t address)
{
    const std::lock_guard lock(mutex_);
    board_.powerUp();
    std::uint8_t none = 0;
    const sim::SetupPacket setAddress{kStandardOut, USB_REQ_SET_ADDRESS, address, 0, 0};
    if (board_.control(setAddress, {&none, 0}).status != sim::TransferStatus::Ok)
        throw std::runtime_error(recipe_.name + " refused SET_ADDRESS");
    std::vector<std::uint8_t> descriptors = descriptor(USB_DT_DEVICE, USB_DT_DEVICE_LENGTH);
    const std::vector<std::uint8_t> header = descriptor(USB_DT_CONFIGURATION, USB_DT_CONFIGURATION_LENGTH);
    const auto totalLength = static_cast<std::uint16_t>(header.at(2) | header.at(3) << 8);
    const std::vector<std::uint8_t> configuration = descriptor(USB_DT_CONFIGURATION, totalLength);
    descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
    if (!arrived_)
        arrive();
    return descriptors;
}

std::vector<std::uint8_t> BoardOnBus::descriptor(std::uint8_t type, std::uint16_t length)
{
    std::vector<std::uint8_t> bytes(length);
    const sim::SetupPacket setup{kStandardIn, USB_REQ_GET_DESCRIPTOR, static_cast<std::uint16_t>(type << 8), 0, length};
    const sim::ControlResult result = board_.control(setup, bytes);
    if (result.status != sim::TransferStatus::Ok || result.transferred != length)
        throw std::runtime_error(recipe_.name + " did not give descriptor " + std::to_string(type));
    return bytes;
}

// What happened to the board between its power-up and its arrival on the bus, per its recipe.
void BoardOnBus::arrive()
{
    arrived_ = true;
    if (!recipe_.helper.empty()) {
        if (sim::loadFirmware(board_, recipe_.helper).status != sim::TransferStatus::Ok)
            throw std::runtime_error("loading the helper firmware into " + recipe_.name + " failed");
        board_.advance(rack::BoardRack::kDefaultHostGap);
    }
    // After the helper has started: it takes its descriptors' IDs from the header it finds then.
    if (recipe_.eepromAfterPowerUp && board_.eeprom())
        board_.eeprom()->store(0, *recipe_.eepromAfterPowerUp);
    if (recipe_.eepromDiesAfterPowerUp && board_.eeprom())
        board_.eeprom()->setResponding(false);
}

void BoardOnBus::powerDown()
{
    const std::lock_guard lock(mutex_);
    board_.powerDown();
}

bool BoardOnBus::powered() const
{
    const std::lock_guard lock(mutex_);
    return board_.powered();
}

void BoardOnBus::stopAnswering()
{
    const std::lock_guard lock(mutex_);
    board_.stopAnswering();
}

sim::ControlResult BoardOnBus::transfer(const sim::SetupPacket& setup, std::span<std::uint8_t> data)
{
    const std::lock_guard lock(mutex_);
    ++transfers_;
    board_.advance(rack::BoardRack::kDefaultHostGap);
    return board_.control(setup, data);
}

sim::UsbIds BoardOnBus::ids() const
{
    const std::lock_guard lock(mutex_);
    return board_.ids();
}

std::vector<std::uint8_t> BoardOnBus::eeprom()
{
    const std::lock_guard lock(mutex_);
    const sim::Eeprom24* part = board_.eeprom();
    if (!part)
        return {};
    const auto contents = part->contents();
    return {contents.begin(), contents.end()};
}

unsigned BoardOnBus::powerUps() const
{
    const std::lock_guard lock(mutex_);
    return board_.powerUps();
}

unsigned BoardOnBus::transfers() const
{
    const std::lock_guard lock(mutex_);
    return transfers_;
}

} // namespace usbfs
