// SPDX-License-Identifier: MIT
// What makes an EEPROM boot header safe: a board that boots from it either keeps the IDs it
// had or takes the new ones; any other header must lack the C0 marker, so the board comes up
// as the bare controller, which the program lists and can fix.
#pragma once

#include "fx2_boot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

using BootHeader = std::array<std::uint8_t, BOOT_HEADER_LENGTH>;

BootHeader HeaderOf(std::span<const std::uint8_t> eeprom);
// The header with its marker cleared, as a wipe leaves it.
BootHeader WithClearedMarker(BootHeader header);

bool IsSafeHeader(const BootHeader& header, const BootHeader& original);

// A write cycle cut by a power loss leaves each byte it changes with its old or its new
// value. Returns the first such mix of `before` and `after` that is not safe.
std::optional<BootHeader> UnsafeStateWithin(const BootHeader& before, const BootHeader& after,
                                            const BootHeader& original);
