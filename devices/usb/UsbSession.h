// SPDX-License-Identifier: MIT
// The device library's state over one libusb context: the slot table of connected boards and
// an open handle per slot. QorvelUsb.cpp keeps one per process and serialises calls to it;
// tests may make their own, as long as each is created after any emulated bus it is meant to see.
#pragma once

#include "SlotTable.h"

#include <libusb.h>

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <span>

namespace qorvel_usb {

struct VendorRequest {
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
};

// Where a board is plugged in and the vendor ID it came up with.
struct BoardPlace {
    DeviceLocation location;
    std::uint16_t vendorId = 0;
};

class UsbSession {
public:
    // One-line notices for the user (no permission, too many boards) go to `notices`.
    explicit UsbSession(std::ostream& notices);
    ~UsbSession();
    UsbSession(const UsbSession&) = delete;
    UsbSession& operator=(const UsbSession&) = delete;

    // Enumerates the bus, updates the slot table and returns its mask.
    std::uint32_t connectedDevices();

    // The status functions below return kStatusNotFound for an index that holds no board
    // since the last connectedDevices(), and kStatusNoDevice when its board has gone since.
    std::uint32_t productId(std::uint32_t device, std::uint16_t& reported);
    // `received` is the number of bytes the device sent, 0 on failure.
    std::uint32_t vendorRead(std::uint32_t device, const VendorRequest& request,
                             std::span<std::uint8_t> buffer, std::int32_t& received);
    std::uint32_t vendorWrite(std::uint32_t device, const VendorRequest& request,
                              std::span<const std::uint8_t> data);
    // Status as for productId(); opens nothing (UsbSessionPlace.cpp).
    std::uint32_t place(std::uint32_t device, BoardPlace& place);

private:
    struct HandleCloser {
        void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
    };
    using DeviceHandle = std::unique_ptr<libusb_device_handle, HandleCloser>;

    std::uint32_t findBoard(std::span<libusb_device* const> connected, std::uint32_t device,
                            libusb_device*& board) const;
    std::uint32_t openHandle(std::uint32_t device, libusb_device_handle*& handle);
    int controlTransfer(std::uint32_t device, libusb_device_handle* handle, std::uint8_t direction,
                        const VendorRequest& request, std::uint8_t* data, std::size_t length);
    void noticeNoPermission(const DeviceLocation& location, libusb_device* board);

    std::ostream& notices_;
    libusb_context* context_ = nullptr;
    SlotTable slots_;
    std::array<DeviceHandle, SlotTable::kSlotCount> handles_;
    std::set<DeviceLocation> noPermissionNoticed_;
};

// The board's place from the library's one session, under the lock that serialises the library's
// calls (defined beside that session in QorvelUsb.cpp).
std::uint32_t LockedBoardPlace(std::uint32_t device, BoardPlace& place);

} // namespace qorvel_usb
