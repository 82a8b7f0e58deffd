// SPDX-License-Identifier: MIT
// The device library for real boards, over libusb-1.0 (its return cases: QorvelUsb.cpp), and
// what it knows beyond its statuses, for its backend (UsbBackend.h). None of these lets an
// exception out; none but the four functions talks to a board.
#pragma once

#include "DeviceLibrary.h"

#include <cstdint>
#include <string>

namespace qorvel_usb {

// The four functions.
DeviceLibrary Library();

// 0 when libusb is initialised, else the libusb error that prevented it (libusb_init is tried
// again at each GetDevices until it succeeds).
int InitError() noexcept;

// The number of present boards whose last open, by any of the four functions, was refused for
// lack of permission (no udev rule for them).
std::uint32_t DeniedCount() noexcept;

// True when the last request to `device` failed before reaching the board: no board holds the
// index, or it could not be opened (permission denied, gone) or claimed (busy in another program
// or session), or an EEPROM write was refused (kStatusNotKv4810); false when the request reached
// the board, whatever its outcome.
bool Unreachable(std::uint32_t device) noexcept;

// The user knows the board at `device` to be a KV-4810: EEPROM writes to it are sent even when it
// came up as the bare controller with an EEPROM that holds no KV-4810 header, for as long as the
// board keeps its index. Sends nothing. Returns 0, or 5 when no board holds the index.
std::uint32_t ConfirmBoard(std::uint32_t device) noexcept;

// When the last EEPROM write to `device` was refused with kStatusNotKv4810, what its EEPROM holds
// ("no boot header (blank)", "a boot header for 0925:3881 (first byte 00)", ...); else empty.
std::string Refusal(std::uint32_t device) noexcept;

} // namespace qorvel_usb
