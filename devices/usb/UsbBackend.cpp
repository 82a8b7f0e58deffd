// SPDX-License-Identifier: MIT
#include "UsbBackend.h"

#include "ExceptionBarrier.h"
#include "HotplugEvents.h"
#include "QorvelUsb.h"
#include "UsbNotice.h"
#include "UsbSession.h"

namespace qorvel_usb {

namespace {

// Hands the board's place to `use`; like the four functions, lets no exception out: the status
// of QueryDeviceInfo for an index without a board (5) or whose board has gone (4).
template <typename Use>
std::uint32_t WithPlace(std::uint32_t device, Use use)
{
    return StatusOf([&]() -> std::uint32_t {
        BoardSighting place;
        if (const std::uint32_t status = LockedBoardPlace(device, place); status != kStatusSuccess)
            return status;
        use(place);
        return kStatusSuccess;
    });
}

} // namespace

DeviceLibrary UsbBackend::Transfers() const
{
    return Library();
}

std::uint32_t UsbBackend::Location(std::uint32_t device, std::string& location) const
{
    return WithPlace(device, [&](const BoardSighting& place) { location = Describe(place.Location); });
}

std::uint32_t UsbBackend::VendorId(std::uint32_t device, std::uint32_t& vendorId) const
{
    return WithPlace(device, [&](const BoardSighting& place) { vendorId = place.VendorId; });
}

std::string UsbBackend::Notice() const
{
    return UsbNoticeText(InitError(), DeniedCount());
}

bool UsbBackend::Unreachable(std::uint32_t device) const
{
    return qorvel_usb::Unreachable(device);
}

std::string UsbBackend::Refusal(std::uint32_t device) const
{
    return qorvel_usb::Refusal(device);
}

void UsbBackend::ConfirmBoard(std::uint32_t device)
{
    qorvel_usb::ConfirmBoard(device);
}

std::unique_ptr<BoardEvents> UsbBackend::StartEvents() const
{
    return StartBoardEvents();
}

} // namespace qorvel_usb
