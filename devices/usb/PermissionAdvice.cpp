// SPDX-License-Identifier: MIT
#include "PermissionAdvice.h"

#include <algorithm>
#include <filesystem>

namespace qorvel_usb {

namespace {

// The folders udev reads rules from (/lib is /usr/lib on a merged-/usr system).
constexpr std::string_view kUdevRuleFolders[] = {"/usr/lib/udev/rules.d", "/lib/udev/rules.d", "/etc/udev/rules.d"};

bool udevReads(std::string_view rule)
{
    const std::string folder = std::filesystem::path(rule).lexically_normal().parent_path().string();
    return std::ranges::find(kUdevRuleFolders, folder) != std::end(kUdevRuleFolders);
}

} // namespace

std::string InstalledUdevRule()
{
    return KV4810_INSTALLED_UDEV_RULE;
}

std::string NoPermissionText(std::string_view refused, std::string_view rule)
{
    const std::string apply = "sudo udevadm control --reload-rules && sudo udevadm trigger";
    std::string text = "No permission to open " + std::string(refused) + ". ";
    if (udevReads(rule))
        text +=
            "The udev rule " + std::string(rule) + " lets the user at the seat open them. Apply it with\n\n" + apply;
    else
        text += "Install the udev rule " + std::string(rule) + " with\n\nsudo cp " + std::string(rule) +
                " /etc/udev/rules.d/ && " + apply;
    return text + "\n\nthen unplug the boards and plug them back in.";
}

} // namespace qorvel_usb
