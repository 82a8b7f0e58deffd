// SPDX-License-Identifier: MIT
#include "HeaderSafety.h"

#include "IDProgram.h"

#include <algorithm>
#include <vector>

BootHeader HeaderOf(std::span<const std::uint8_t> eeprom)
{
    BootHeader header{};
    std::copy_n(eeprom.begin(), std::min(eeprom.size(), header.size()), header.begin());
    return header;
}

BootHeader WithClearedMarker(BootHeader header)
{
    header[BOOT_MARKER_OFFSET] = BOOT_MARKER_BLANK;
    return header;
}

bool IsSafeHeader(const BootHeader& header, const BootHeader& original)
{
    return header[BOOT_MARKER_OFFSET] != BOOT_MARKER_IDS || header == original || header == IDHeader;
}

std::optional<BootHeader> UnsafeStateWithin(const BootHeader& before, const BootHeader& after,
                                            const BootHeader& original)
{
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.push_back(i);
    // At most 8 changed bytes: 256 mixes.
    for (unsigned pick = 0; pick < (1u << changed.size()); ++pick) {
        BootHeader mix = before;
        for (std::size_t bit = 0; bit < changed.size(); ++bit)
            if (pick & (1u << bit))
                mix[changed[bit]] = after[changed[bit]];
        if (!IsSafeHeader(mix, original))
            return mix;
    }
    return std::nullopt;
}
