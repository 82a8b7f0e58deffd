// SPDX-License-Identifier: MIT
// What the libusb device library tells the user when boards cannot be reached: that boards
// refused us for lack of permission (the advice itself is PermissionAdvice.h's), or that USB
// cannot be used at all.
#pragma once

#include <cstdint>
#include <string>

// The notice for what the library reports; empty when USB works and no board refused us.
std::string UsbNoticeText(int initError, std::uint32_t deniedBoards);
