// SPDX-License-Identifier: MIT
#include "BoardPlaces.h"

#include "DeviceStatus.h"

#include <array>

namespace {

// Builds a BoardPlace from two optional functions, skipping one that is unset; with neither set,
// the place stays unknown and not gone.
bool saysGone(std::uint32_t status)
{
    return status == kStatusNoDevice || status == kStatusNotFound;
}

} // namespace

BoardPlace PlaceOf(const BoardPlaces& places, std::uint32_t device)
{
    BoardPlace place;
    std::array<char, 64> text{};
    if (places.Location) {
        const std::uint32_t status = places.Location(device, text.data(), text.size());
        place.Gone = saysGone(status);
        if (status == kStatusSuccess)
            place.Location = text.data();
    }
    if (places.VendorId) {
        const std::uint32_t status = places.VendorId(device, &place.VendorId);
        // Keeps the location call's verdict: kStatusNoDevice there and success here still leave
        // Gone true.
        place.Gone = place.Gone || saysGone(status);
        if (status != kStatusSuccess)
            place.VendorId = 0;
    }
    return place;
}
