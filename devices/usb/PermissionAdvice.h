// SPDX-License-Identifier: MIT
// What the user is told when boards refuse us for lack of permission: the one text that the
// window's notice, the library's line on standard error and the command line all show. It
// names the udev rules only where the program's install put them, an absolute path: advice that
// named a path relative to the user's folder, or the build machine's sources, would have root
// copy whatever file lies there into udev's rules.
#pragma once

#include <string>
#include <string_view>

namespace qorvel_usb {

// The group whose members the opt-in rule (40-kv4810-plugdev.rules) lets open the boards from
// any login.
inline constexpr std::string_view kStationGroup = "plugdev";

// Where `cmake --install` (or the package) put the rule: <prefix>/lib/udev/rules.d/70-kv4810.rules.
// The opt-in group rule lies beside it.
std::string InstalledUdevRule();

// Who is refused: the uaccess tag of 70-kv4810.rules gives the boards only to a user with a
// login at a seat; over SSH alone a user has none, and only the group rule helps.
struct Login {
    std::string User;
    bool AtSeat = false;
};
// This process's user, and whether logind knows a login of that user at a seat.
Login CurrentLogin();

// "No permission to open <refused>." and how to let `login` open the boards with the rule at
// `rule`: at a seat, apply it where udev reads it already, copy it to /etc/udev/rules.d first
// from anywhere else; without a seat, also have the user put into the group that the rule beside
// it grants. Multi-line: the shell command stands on a line of its own.
std::string NoPermissionText(std::string_view refused, std::string_view rule = InstalledUdevRule(),
                             const Login& login = CurrentLogin());

} // namespace qorvel_usb
