// SPDX-License-Identifier: MIT
// The four device-library functions over libusb. Only KV-4810 boards are listed (DeviceFilter);
// each keeps its index while it stays at the same port (SlotTable).
//
// Return cases, beyond those of board/QORVEL.h:
// - kStatusInvalidParam: arguments that devices/common/CallArguments.h refuses; nothing is sent.
// - kStatusNotFound: no board held that index at the last GetDevices (any index above 31 too).
// - kStatusNoDevice: the board that held the index has been unplugged since.
// - kStatusAccessDenied: no permission to open the board; a line on standard error names the
//   udev rule to install (once per board).
// - kStatusBusy: another program, or an update session of this one, has claimed the board's
//   interface 0.
// - kStatusNotKv4810: an EEPROM write to a board that came up as the bare controller, whose
//   EEPROM holds no KV-4810 header and that the user has not confirmed; nothing is sent.
// - kStatusTimeout: the board did not answer; a read outside an update session (UsbSession.h)
//   gets it at once while the board is quiet after such a silence (ProbeTimeouts.h).
// - kStatusNoMemory, kStatusOther: an exception inside the library; none leaves it.
// - Any other libusb error e as -e (DeviceStatus.h); kStatusShortWrite when a write delivers
//   fewer bytes than asked.
// On failure GenericVendorRead reports 0 bytes received, except for kStatusInvalidParam, which
// leaves *length as it was.
// The libusb context is created on the first call and released at exit. Calls are serialised.
#include "QorvelUsb.h"

#include "CallArguments.h"
#include "DeviceStatus.h"
#include "ExceptionBarrier.h"
#include "UsbSession.h"

#include <libusb.h>

#include <iostream>
#include <mutex>
#include <optional>

namespace {

using qorvel_usb::UsbSession;

std::mutex sessionMutex;

// Created on first use so that a test can set up an emulated bus before libusb starts.
UsbSession& Session()
{
    static UsbSession instance(std::cerr);
    return instance;
}

} // namespace

namespace qorvel_usb {
namespace {

std::uint32_t GetDevices() noexcept
{
    return ResultOr(std::uint32_t{0}, [] {
        const std::lock_guard lock(sessionMutex);
        return Session().ConnectedDevices();
    });
}

std::uint32_t QueryDeviceInfo(std::uint32_t device, std::uint32_t* productId, std::uint32_t* count, void* /*reserved1*/,
                              void* /*reserved2*/, void* /*reserved3*/) noexcept
{
    return StatusOf([&]() -> std::uint32_t {
        if (!QueryArgumentsValid(productId, count))
            return kStatusInvalidParam;
        const std::lock_guard lock(sessionMutex);
        std::uint16_t reported = 0;
        const std::uint32_t status = Session().ProductId(device, reported);
        if (status == kStatusSuccess)
            *productId = reported;
        return status;
    });
}

std::uint32_t GenericVendorRead(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                std::int32_t* length, std::uint8_t* buffer) noexcept
{
    return StatusOf([&]() -> std::uint32_t {
        const std::optional<VendorSetup> setup = VendorReadSetup(request, value, index, length, buffer);
        if (!setup)
            return kStatusInvalidParam;
        const std::lock_guard lock(sessionMutex);
        return Session().VendorRead(device, *setup, {buffer, static_cast<std::size_t>(*length)}, *length);
    });
}

std::uint32_t GenericVendorWrite(std::uint32_t device, std::uint32_t request, std::uint32_t value, std::uint32_t index,
                                 std::uint32_t length, const std::uint8_t* data) noexcept
{
    return StatusOf([&]() -> std::uint32_t {
        const std::optional<VendorSetup> setup = VendorWriteSetup(request, value, index, length, data);
        if (!setup)
            return kStatusInvalidParam;
        const std::lock_guard lock(sessionMutex);
        return Session().VendorWrite(device, *setup, {data, length});
    });
}

} // namespace

DeviceLibrary Library()
{
    return {GetDevices, QueryDeviceInfo, GenericVendorRead, GenericVendorWrite};
}

} // namespace qorvel_usb

namespace qorvel_usb {

int InitError() noexcept
{
    return ResultOr(int{LIBUSB_ERROR_OTHER}, [] {
        const std::lock_guard lock(sessionMutex);
        return Session().InitError();
    });
}

std::uint32_t DeniedCount() noexcept
{
    return ResultOr(std::uint32_t{0}, [] {
        const std::lock_guard lock(sessionMutex);
        return Session().DeniedCount();
    });
}

bool Unreachable(std::uint32_t device) noexcept
{
    return ResultOr(false, [device] {
        const std::lock_guard lock(sessionMutex);
        return Session().Unreachable(device);
    });
}

std::uint32_t ConfirmBoard(std::uint32_t device) noexcept
{
    return StatusOf([device] {
        const std::lock_guard lock(sessionMutex);
        return Session().Confirm(device);
    });
}

std::string Refusal(std::uint32_t device) noexcept
{
    return ResultOr(std::string(), [device] {
        const std::lock_guard lock(sessionMutex);
        return Session().Refusal(device);
    });
}

} // namespace qorvel_usb

std::uint32_t qorvel_usb::LockedBoardPlace(std::uint32_t device, BoardSighting& place)
{
    const std::lock_guard lock(sessionMutex);
    return Session().Place(device, place);
}
