// SPDX-License-Identifier: MIT
// Loads the helper firmware (RAMImage) into a board's FX2 RAM and starts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "VendAxes.h"
#include "helper_protocol.h"

// Holds the 8051 in reset (0xA0 write of 0x01 to CPUCS), writes every chunk of RAMImage in
// table order with request 0xA0, then releases the core (0x00 to CPUCS).
// Returns 0 when all writes succeeded. Otherwise returns the first failing status as the
// device library gave it: a failed hold writes nothing more; a failed chunk ends the load
// with the core still held in reset; a failed release is reported like any other.
// Makes no reads, pauses or retries.
std::uint32_t LoadVendAx(std::uint32_t device);

// LoadVendAx with another build of the helper firmware. A chunk longer than
// HELPER_FIRMWARE_LARGEST_CHUNK anywhere in it gives kStatusOther before anything is sent: the
// whole firmware is checked first.
std::uint32_t LoadHelperFirmware(std::uint32_t device, std::span<const TRAMChunk> firmware);
