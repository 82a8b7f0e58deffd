// SPDX-License-Identifier: MIT
#include "QorvelUsbLocation.h"

#include "DeviceStatus.h"
#include "ExceptionBarrier.h"
#include "TextOut.h"
#include "UsbSession.h"

namespace {

using qorvel_usb::BoardSighting;

// Hands the board's place to `use`; like the four functions, lets no exception out.
template <typename Use>
std::uint32_t withPlace(std::uint32_t device, Use use)
{
    return StatusOf([&]() -> std::uint32_t {
        BoardSighting place;
        if (const std::uint32_t status = qorvel_usb::LockedBoardPlace(device, place); status != kStatusSuccess)
            return status;
        return use(place);
    });
}

} // namespace

std::uint32_t QorvelUsbLocation(std::uint32_t device, char* buf, std::uint32_t size)
{
    if (!buf)
        return kStatusInvalidParam;
    return withPlace(device, [&](const BoardSighting& place) {
        return CopyTextOut(qorvel_usb::describe(place.location), buf, size);
    });
}

std::uint32_t QorvelUsbVendorId(std::uint32_t device, std::uint32_t* vendorId)
{
    if (!vendorId)
        return kStatusInvalidParam;
    return withPlace(device, [&](const BoardSighting& place) -> std::uint32_t {
        *vendorId = place.vendorId;
        return kStatusSuccess;
    });
}
