// SPDX-License-Identifier: MIT
#include "UsbSession.h"

#include "DeviceFilter.h"
#include "DeviceStatus.h"
#include "UsbDeviceList.h"
#include "UsbStatus.h"

#include <chrono>
#include <iomanip>
#include <optional>
#include <ostream>
#include <vector>

namespace qorvel_usb {

namespace {

constexpr std::chrono::milliseconds kControlTimeout{1000};
constexpr int kMaxPortDepth = 7;  // USB allows at most 7 tiers below the root

std::optional<libusb_device_descriptor> boardDescriptor(libusb_device* device)
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS)
        return std::nullopt;
    if (!isBoardIdentity(descriptor.idVendor, descriptor.idProduct))
        return std::nullopt;
    return descriptor;
}

DeviceLocation locationOf(libusb_device* device)
{
    std::uint8_t ports[kMaxPortDepth] = {};
    const int depth = libusb_get_port_numbers(device, ports, kMaxPortDepth);
    DeviceLocation location{libusb_get_bus_number(device), {}};
    if (depth > 0) {
        location.portPath.assign(ports, ports + depth);
    } else {
        // Port numbers start at 1, so this stand-in cannot clash with a real path; such a
        // board loses its index when it re-enumerates.
        location.portPath = {0, libusb_get_device_address(device)};
    }
    return location;
}

} // namespace

UsbSession::UsbSession(std::ostream& notices) : notices_(notices)
{
    if (const int result = libusb_init(&context_); result != LIBUSB_SUCCESS) {
        context_ = nullptr;
        notices_ << "kv4810: cannot use USB: " << libusb_strerror(result) << std::endl;
    }
}

UsbSession::~UsbSession()
{
    // Handles must be closed before their context goes.
    for (auto& handle : handles_)
        handle.reset();
    if (context_)
        libusb_exit(context_);
}

std::uint32_t UsbSession::connectedDevices()
{
    if (!context_)
        return 0;
    const UsbDeviceList list(context_);
    std::vector<DeviceLocation> boards;
    for (libusb_device* device : list.devices()) {
        if (boardDescriptor(device))
            boards.push_back(locationOf(device));
    }

    const SlotTable::Changes changes = slots_.update(boards);
    for (const std::uint32_t index : changes.freed)
        handles_[index].reset();
    for (const DeviceLocation& location : changes.newlyLeftOut)
        notices_ << "kv4810: more than " << SlotTable::kSlotCount
                 << " boards are connected; the board at " << describe(location) << " is left out."
                 << std::endl;
    return changes.mask;
}

std::uint32_t UsbSession::productId(std::uint32_t device, std::uint16_t& reported)
{
    if (!context_)
        return kStatusNotFound;
    const UsbDeviceList list(context_);
    libusb_device* board = nullptr;
    if (const std::uint32_t status = findBoard(list.devices(), device, board); status != kStatusSuccess)
        return status;
    reported = boardDescriptor(board)->idProduct;
    return kStatusSuccess;
}

std::uint32_t UsbSession::vendorRead(std::uint32_t device, const VendorRequest& request,
                                     std::span<std::uint8_t> buffer, std::int32_t& received)
{
    received = 0;
    libusb_device_handle* handle = nullptr;
    if (const std::uint32_t status = openHandle(device, handle); status != kStatusSuccess)
        return status;
    const int result = controlTransfer(device, handle, LIBUSB_ENDPOINT_IN, request, buffer.data(), buffer.size());
    if (result < 0)
        return statusFromLibusb(result);
    received = result;
    return kStatusSuccess;
}

std::uint32_t UsbSession::vendorWrite(std::uint32_t device, const VendorRequest& request,
                                      std::span<const std::uint8_t> data)
{
    libusb_device_handle* handle = nullptr;
    if (const std::uint32_t status = openHandle(device, handle); status != kStatusSuccess)
        return status;
    // libusb takes a non-const buffer for both directions but only reads it on OUT.
    auto* bytes = const_cast<std::uint8_t*>(data.data());
    const int result = controlTransfer(device, handle, LIBUSB_ENDPOINT_OUT, request, bytes, data.size());
    return writeStatus(result, static_cast<std::uint32_t>(data.size()));
}

std::uint32_t UsbSession::findBoard(std::span<libusb_device* const> connected, std::uint32_t device,
                                    libusb_device*& board) const
{
    const std::optional<DeviceLocation> location = slots_.locationOf(device);
    if (!location)
        return kStatusNotFound;
    for (libusb_device* candidate : connected) {
        if (boardDescriptor(candidate) && locationOf(candidate) == *location) {
            board = candidate;
            return kStatusSuccess;
        }
    }
    return kStatusNoDevice;
}

// The libusb_device behind a slot changes when its board re-enumerates at the same port; the
// old handle then talks to a device that is gone, so it is replaced.
std::uint32_t UsbSession::openHandle(std::uint32_t device, libusb_device_handle*& handle)
{
    if (!context_)
        return kStatusNotFound;
    const UsbDeviceList list(context_);
    libusb_device* board = nullptr;
    if (const std::uint32_t status = findBoard(list.devices(), device, board); status != kStatusSuccess)
        return status;

    DeviceHandle& open = handles_[device];
    if (open && libusb_get_device(open.get()) != board)
        open.reset();
    if (!open) {
        libusb_device_handle* opened = nullptr;
        if (const int result = libusb_open(board, &opened); result != LIBUSB_SUCCESS) {
            if (result == LIBUSB_ERROR_ACCESS)
                noticeNoPermission(locationOf(board), board);
            return statusFromLibusb(result);
        }
        open.reset(opened);
    }
    handle = open.get();
    return kStatusSuccess;
}

// Returns libusb's result: the bytes transferred, or a negative libusb error.
int UsbSession::controlTransfer(std::uint32_t device, libusb_device_handle* handle, std::uint8_t direction,
                                const VendorRequest& request, std::uint8_t* data, std::size_t length)
{
    const auto requestType =
        static_cast<std::uint8_t>(direction | LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE);
    const int result = libusb_control_transfer(handle, requestType, request.request, request.value, request.index,
                                               data, static_cast<std::uint16_t>(length),
                                               static_cast<unsigned>(kControlTimeout.count()));
    if (result == LIBUSB_ERROR_NO_DEVICE)
        handles_[device].reset();
    return result;
}

void UsbSession::noticeNoPermission(const DeviceLocation& location, libusb_device* board)
{
    if (!noPermissionNoticed_.insert(location).second)
        return;
    const libusb_device_descriptor descriptor = *boardDescriptor(board);
    notices_ << "kv4810: no permission to open the board " << std::hex << std::setfill('0') << std::setw(4)
             << descriptor.idVendor << ':' << std::setw(4) << descriptor.idProduct << std::dec << std::setfill(' ')
             << " at " << describe(location)
             << ". Install the udev rule from the source tree, then replug the board: sudo cp "
                "devices/usb/70-kv4810.rules /etc/udev/rules.d/ && sudo udevadm control --reload-rules && "
                "sudo udevadm trigger"
             << std::endl;
}

} // namespace qorvel_usb
