// SPDX-License-Identifier: MIT
// Numbers in the board server's options and commands: decimal, or hexadecimal after 0x.
#pragma once

#include <optional>
#include <string_view>

namespace boardserver {

// The number `text` spells whole, if it is at most `max`; nothing for a sign, other characters,
// an empty text or a number too large.
std::optional<unsigned long> ParseUnsigned(std::string_view text, unsigned long max);

} // namespace boardserver
