// SPDX-License-Identifier: MIT
#include "PermissionAdvice.h"

#include <pwd.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace qorvel_usb {

namespace {

// The folders udev reads rules from (/lib is /usr/lib on a merged-/usr system).
constexpr std::string_view kUdevRuleFolders[] = {"/usr/lib/udev/rules.d", "/lib/udev/rules.d", "/etc/udev/rules.d"};
constexpr std::string_view kGroupRuleName = "40-kv4810-plugdev.rules";
constexpr std::string_view kApply = "sudo udevadm control --reload-rules && sudo udevadm trigger";

bool UdevReads(std::string_view rule)
{
    const std::string folder = std::filesystem::path(rule).lexically_normal().parent_path().string();
    return std::ranges::find(kUdevRuleFolders, folder) != std::end(kUdevRuleFolders);
}

std::string GroupRuleBeside(std::string_view rule)
{
    return (std::filesystem::path(rule).parent_path() / kGroupRuleName).string();
}

std::string AtSeatAdvice(const std::string& rule)
{
    if (UdevReads(rule))
        return "The udev rule " + rule + " lets the user at the seat open them. Apply it with\n\n" +
               std::string(kApply);
    return "Install the udev rule " + rule + " with\n\nsudo cp " + rule + " /etc/udev/rules.d/ && " +
           std::string(kApply);
}

std::string WithoutSeatAdvice(const std::string& rule, const std::string& user)
{
    const std::string groupRule = GroupRuleBeside(rule);
    const std::string group(kStationGroup);
    const std::string join = "sudo adduser " + user + " " + group + " && " + std::string(kApply);
    std::string text = "The udev rule " + rule +
                       " lets only the user at the seat open them, and this login has none (a remote or SSH login). ";
    if (UdevReads(rule))
        return text + "The rule " + groupRule + " lets the group " + group +
               " open them from any login; an administrator adds you to it with\n\n" + join;
    return text + "Install it with the rule " + groupRule + ", which lets the group " + group +
           " open them from any login, and have an administrator add you to that group:\n\nsudo cp " + rule + " " +
           groupRule + " /etc/udev/rules.d/ && " + join;
}

} // namespace

std::string InstalledUdevRule()
{
    return KV4810_INSTALLED_UDEV_RULE;
}

Login CurrentLogin()
{
    const uid_t uid = getuid();
    const passwd* account = getpwuid(uid);
    // Any seat the user has a login on, active or not: the user may switch back to it.
    return {.User = account ? account->pw_name : std::to_string(uid), .AtSeat = sd_uid_get_seats(uid, 0, nullptr) > 0};
}

std::string NoPermissionText(std::string_view refused, std::string_view rule, const Login& login)
{
    const std::string text = "No permission to open " + std::string(refused) + ". ";
    if (login.AtSeat)
        return text + AtSeatAdvice(std::string(rule)) + "\n\nthen unplug the boards and plug them back in.";
    return text + WithoutSeatAdvice(std::string(rule), login.User) +
           "\n\nthen log in again, and unplug the boards and plug them back in.";
}

} // namespace qorvel_usb
