// SPDX-License-Identifier: MIT
// Whole messages over a stream socket, with time limits, for the USB/IP server's threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace usbip {

// How long the first byte of a message may be waited for.
enum class FirstByte {
    WaitsForever, // a connection at rest between URBs: an imported device may go unused for hours
    WithinLimit,  // a connection that owes a message
};

// Reads all of `out`; false when the connection ends, fails, or the message does not come
// whole within `limit` of its start (of its first byte, with FirstByte::WaitsForever).
bool ReadMessage(int socket, std::span<std::uint8_t> out, FirstByte first, std::chrono::milliseconds limit);
// Reads and drops `count` bytes, within `limit`, without holding them.
bool SkipBytes(int socket, std::size_t count, std::chrono::milliseconds limit);
bool WriteAll(int socket, std::span<const std::uint8_t> bytes);

} // namespace usbip
