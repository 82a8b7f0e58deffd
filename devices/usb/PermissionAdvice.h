// SPDX-License-Identifier: MIT
// What the user is told when boards refuse us for lack of permission: the one text that the
// window's notice, the library's line on standard error and the command line all show. It
// names the udev rule only where the program's install put it, an absolute path: advice that
// named a path relative to the user's folder, or the build machine's sources, would have root
// copy whatever file lies there into udev's rules.
#pragma once

#include <string>
#include <string_view>

namespace qorvel_usb {

// Where `cmake --install` (or the package) put the rule: <prefix>/lib/udev/rules.d/70-kv4810.rules.
std::string InstalledUdevRule();

// "No permission to open <refused>." and how to let the user at the seat open the boards with
// the rule at `rule`: apply it where udev reads it already, copy it to /etc/udev/rules.d first
// from anywhere else. Multi-line: the shell command stands on a line of its own.
std::string NoPermissionText(std::string_view refused, std::string_view rule = InstalledUdevRule());

} // namespace qorvel_usb
