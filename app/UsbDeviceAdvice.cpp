// SPDX-License-Identifier: MIT
#include "UsbDeviceAdvice.h"

#include "PermissionAdvice.h"
#include "QorvelUsbAdvice.h"

#include <libusb.h>

#include <array>
#include <limits>

namespace {

// One index per bit of GetDevices' mask.
constexpr std::uint32_t kDeviceIndices = std::numeric_limits<std::uint32_t>::digits;

} // namespace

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

std::string NotKv4810Text(std::uint32_t device, const std::string& holds)
{
    const std::string index = std::to_string(device);
    return "The board at index " + index + " was not written: it came up as a bare FX2 controller and its EEPROM holds " +
           holds + ", so it may be another product. A board known to be a KV-4810 can be written with\n\n" +
           "kv4810-idupdate --update " + index + " --force";
}

std::string UsbDeviceAdvice::Notice()
{
    std::string notice = UsbNoticeText(QorvelUsbInitError(), QorvelUsbDeniedCount());
    for (std::uint32_t device = 0; device < kDeviceIndices; ++device) {
        if (const std::string holds = Refusal(device); !holds.empty())
            notice += (notice.empty() ? "" : "\n\n") + NotKv4810Text(device, holds);
    }
    return notice;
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
