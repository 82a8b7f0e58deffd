// SPDX-License-Identifier: MIT
// What the libusb device library can tell the window beyond its status numbers: that boards
// refused us for lack of permission, or that USB cannot be used at all, and which board a
// failed update never reached (so that no wipe is tried on it).
#pragma once

#include "DeviceAdvice.h"

#include <cstdint>
#include <string>

// The notice for what the library reports (the refused boards' advice is PermissionAdvice.h's);
// empty when USB works and no board refused us.
std::string UsbNoticeText(int initError, std::uint32_t deniedBoards);

class UsbDeviceAdvice : public window::DeviceAdvice {
public:
    std::string Notice() override;
    bool Unreachable(std::uint32_t device) override;
};
