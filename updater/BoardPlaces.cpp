// SPDX-License-Identifier: MIT
#include "BoardPlaces.h"

#include <array>

BoardPlace PlaceOf(const BoardPlaces& places, std::uint32_t device)
{
    BoardPlace place;
    std::array<char, 64> text{};
    if (places.Location && places.Location(device, text.data(), text.size()) == 0)
        place.Location = text.data();
    // A failing call may already have stored something through the pointer, so VendorId is set
    // back to 0, meaning unknown.
    if (!places.VendorId || places.VendorId(device, &place.VendorId) != 0)
        place.VendorId = 0;
    return place;
}
