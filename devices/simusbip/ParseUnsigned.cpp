// SPDX-License-Identifier: MIT
#include "ParseUnsigned.h"

#include <charconv>

namespace boardserver {

std::optional<unsigned long> ParseUnsigned(std::string_view text, unsigned long max)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned long value = 0;
    const char* const end = text.data() + text.size();
    // from_chars takes no sign for an unsigned type, so "-1" is refused like "abc".
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || stop != end || value > max)
        return std::nullopt;
    return value;
}

} // namespace boardserver
