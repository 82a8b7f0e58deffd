// SPDX-License-Identifier: MIT
#include "UsbDeviceAdvice.h"

#include "QorvelUsbAdvice.h"

#include <libusb.h>

#include <filesystem>

namespace {

// The installed rule where an install put it, else the one in the source tree this program
// was built from (a run from the build tree).
std::string ruleFile()
{
    std::error_code unknown;
    if (std::filesystem::exists(KV4810_INSTALLED_UDEV_RULE, unknown))
        return KV4810_INSTALLED_UDEV_RULE;
    return KV4810_SOURCE_UDEV_RULE;
}

} // namespace

std::string UsbNoticeText(int initError, std::uint32_t deniedBoards, const std::string& ruleFile)
{
    if (initError != LIBUSB_SUCCESS)
        return std::string("USB cannot be used (") + libusb_strerror(initError) +
               "), so no KV-4810 can be found. This program tries again every second.";
    if (deniedBoards == 0)
        return {};
    const std::string boards = deniedBoards == 1 ? "1 KV-4810 board" : std::to_string(deniedBoards) + " KV-4810 boards";
    return "No permission to open " + boards + ". Install the udev rule " + ruleFile +
           " with\n\nsudo cp " + ruleFile + " /etc/udev/rules.d/ && sudo udevadm control --reload-rules\n\n" +
           "then unplug the boards and plug them back in.";
}

std::string UsbDeviceAdvice::Notice()
{
    return UsbNoticeText(QorvelUsbInitError(), QorvelUsbDeniedCount(), ruleFile());
}

bool UsbDeviceAdvice::Unreachable(std::uint32_t device)
{
    return QorvelUsbUnreachable(device) != 0;
}
