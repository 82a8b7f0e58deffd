// SPDX-License-Identifier: MIT
// The client side of an import into the running kernel's vhci-hcd, as `usbip attach` does it,
// but at a port of the caller's choosing, so that a device that leaves and comes back keeps its
// place (its sysfs path and USB location) as a device replugged into the same socket would.
// Linux only; writing vhci-hcd's attach file takes root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace usbip {

// Imports `busId` from the USB/IP server at 127.0.0.1:`serverPort` into the `highSpeedIndex`-th
// (0-based) high-speed port of vhci-hcd, counted across its controllers in order (how many
// controllers and ports each has is fixed when the kernel is built: Debian's has 8 controllers
// of 15). Returns what failed, or nothing once the kernel has the device.
std::optional<std::string> AttachToVhci(std::uint16_t serverPort, const std::string& busId, unsigned highSpeedIndex);

// The number vhci-hcd's attach file takes for that port. Each controller numbers its high-speed
// ports first, then as many super-speed ones, and the controllers follow each other.
unsigned VhciPortNumber(unsigned highSpeedIndex, unsigned portsPerController);

} // namespace usbip
