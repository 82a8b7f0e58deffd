// SPDX-License-Identifier: MIT
#include "UsbDeviceAdvice.h"

#include "PermissionAdvice.h"
#include "QorvelUsbAdvice.h"

#include <libusb.h>

#include <array>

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

std::string UsbDeviceAdvice::Notice()
{
    return UsbNoticeText(QorvelUsbInitError(), QorvelUsbDeniedCount());
}

void UsbDeviceAdvice::ConfirmBoard(std::uint32_t device)
{
    QorvelUsbConfirmBoard(device);
}

std::string UsbDeviceAdvice::Refusal(std::uint32_t device)
{
    std::array<char, 128> holds{};
    if (QorvelUsbRefusal(device, holds.data(), holds.size()) != 0)
        return {};
    return holds.data();
}

bool UsbDeviceAdvice::Unreachable(std::uint32_t device)
{
    return QorvelUsbUnreachable(device) != 0;
}
