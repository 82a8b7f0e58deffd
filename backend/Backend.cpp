// SPDX-License-Identifier: MIT
#include "Backend.h"

namespace {

// Merges a library's separate answers on location and vendor ID into one BoardPlace, where either
// may fail without spoiling the other.
bool SaysGone(std::uint32_t status)
{
    return status == kStatusNoDevice || status == kStatusNotFound;
}

} // namespace

BoardPlace Backend::PlaceOf(std::uint32_t device) const
{
    BoardPlace place;
    std::string location;
    const std::uint32_t locationStatus = Location(device, location);
    if (locationStatus == kStatusSuccess)
        place.Location = location;
    const std::uint32_t vendorStatus = VendorId(device, place.VendorId);
    // The failed call may already have written the field, so it goes back to 0, the mark for
    // unknown.
    if (vendorStatus != kStatusSuccess)
        place.VendorId = 0;
    place.Gone = SaysGone(locationStatus) || SaysGone(vendorStatus);
    return place;
}

void InstallBackend(const Backend& backend) noexcept
{
    InstallDeviceLibrary(backend.Transfers());
}
