// SPDX-License-Identifier: MIT
#include "UsbNotice.h"

#include "PermissionAdvice.h"

#include <libusb.h>

std::string UsbNoticeText(int initError, std::uint32_t deniedBoards)
{
    if (initError != LIBUSB_SUCCESS)
        return std::string("USB cannot be used (") + libusb_strerror(initError) +
               "), so no KV-4810 can be found. This program tries again every second.";
    if (deniedBoards == 0)
        return {};
    const std::string boards = deniedBoards == 1 ? "1 KV-4810 board" : std::to_string(deniedBoards) + " KV-4810 boards";
    return qorvel_usb::NoPermissionText(boards);
}
