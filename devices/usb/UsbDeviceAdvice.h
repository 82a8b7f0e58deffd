// SPDX-License-Identifier: MIT
// What the libusb device library can tell the window beyond its status numbers: that boards
// refused us for lack of permission, or that USB cannot be used at all, which board a failed
// update never reached (so that no wipe is tried on it), and which board's EEPROM its own check
// refused to write as no KV-4810's (the update road checks first, for every library).
#pragma once

#include "DeviceAdvice.h"

#include <cstdint>
#include <string>

// The notice for what the library reports (the refused boards' advice is PermissionAdvice.h's);
// empty when USB works and no board refused us.
std::string UsbNoticeText(int initError, std::uint32_t deniedBoards);

class UsbDeviceAdvice : public DeviceAdvice {
public:
    std::string Notice() override;
    bool Unreachable(std::uint32_t device) override;
    void ConfirmBoard(std::uint32_t device) override;
    std::string Refusal(std::uint32_t device) override;
};
