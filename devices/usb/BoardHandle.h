// SPDX-License-Identifier: MIT
// The library's handle on one board, its claim of interface 0, and the vendor requests sent
// through it. Knows nothing of looks and update sessions: UsbSession decides when to claim and
// release, and how long a transfer may wait.
#pragma once

#include "CallArguments.h"

#include <libusb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qorvel_usb {

// One vendor request (device recipient): its direction (LIBUSB_ENDPOINT_IN or _OUT), its setup
// and its data stage.
struct Transfer {
    std::uint8_t Direction;
    VendorSetup Request;
    std::uint8_t* Data;
    std::size_t Length;
};

class BoardHandle {
public:
    // Opens `board` unless the handle is on it already; returns a status (DeviceStatus.h). The
    // libusb_device behind a slot changes when its board re-enumerates at the same port; the old
    // handle then talks to a device that is gone, so it is replaced. A board the kernel has
    // already let go (libusb may list it a little longer) gives kStatusNoDevice.
    std::uint32_t Open(libusb_device* board);

    // Claims interface 0 of the open board; returns a status. Another program (or another
    // session) that claimed the interface gets its transfers through undisturbed: the claim
    // fails with kStatusBusy. A kernel driver bound to the board (usbtest binds the bare FX2)
    // also holds the interface, but it sends nothing unless asked: without `forUpdate` the
    // handle goes on unclaimed beside it, while for an update libusb unbinds the driver and
    // claims the interface in one step (no other program can claim it in between), so that our
    // claim keeps every other updater out until Release().
    std::uint32_t Claim(bool forUpdate);

    // Gives up the claim; libusb binds a kernel driver that Claim() unbound again. A process
    // killed before this leaves the driver unbound until the board is replugged: the kernel
    // does not bind it again when the handle closes.
    void Release();

    // Sends `transfer` on the open handle, waiting at most `timeout`; returns libusb's result:
    // the bytes moved, or a libusb error. A board pulled in the middle of the transfer gives
    // LIBUSB_ERROR_NO_DEVICE, as one pulled before it does.
    int Control(const Transfer& transfer, std::chrono::milliseconds timeout);

private:
    struct Closer {
        void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
    };

    std::unique_ptr<libusb_device_handle, Closer> handle_;
    bool claimed_ = false;
};

} // namespace qorvel_usb
