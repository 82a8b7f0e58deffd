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

// Imports `busId` from the USB/IP server at 127.0.0.1:`serverPort` into high-speed port
// `vhciPort` (0-based) of the first vhci-hcd controller. Returns what failed, or nothing once
// the kernel has the device.
std::optional<std::string> attachToVhci(std::uint16_t serverPort, const std::string& busId, unsigned vhciPort);

} // namespace usbip
