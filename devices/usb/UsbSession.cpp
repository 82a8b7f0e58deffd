// SPDX-License-Identifier: MIT
#include "UsbSession.h"

#include "DeviceFilter.h"
#include "DeviceStatus.h"
#include "EepromGuard.h"
#include "PermissionAdvice.h"
#include "UsbDeviceList.h"
#include "UsbStatus.h"

#include "fx2_boot.h"
#include "helper_protocol.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

namespace qorvel_usb {

namespace {

constexpr std::chrono::milliseconds kControlTimeout{1000};
constexpr int kMaxPortDepth = 7;  // USB allows at most 7 tiers below the root
constexpr int kInterface = 0;      // the boards' only interface

DeviceLocation locationOf(libusb_device* device)
{
    std::uint8_t ports[kMaxPortDepth] = {};
    const int depth = libusb_get_port_numbers(device, ports, kMaxPortDepth);
    DeviceLocation location{libusb_get_bus_number(device), {}};
    if (depth > 0) {
        location.portPath.assign(ports, ports + depth);
    } else {
        // Port numbers start at 1, so this stand-in cannot clash with a real path; such a
        // board loses its index when it re-enumerates.
        location.portPath = {0, libusb_get_device_address(device)};
    }
    return location;
}

// `device` as a board, or nothing when its descriptor cannot be read or names no board.
std::optional<UsbBoard> asBoard(libusb_device* device)
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS)
        return std::nullopt;
    if (!isBoardIdentity(descriptor.idVendor, descriptor.idProduct))
        return std::nullopt;
    return UsbBoard{device, descriptor, locationOf(device)};
}

} // namespace

UsbSession::UsbSession(std::ostream& notices) : notices_(notices)
{
    initialised();
}

UsbSession::~UsbSession()
{
    // Handles must be closed before their context goes; closing one gives up its claim, but
    // only ending the session gives a detached kernel driver its board back.
    endUpdateSessions();
    for (Link& link : links_)
        link.handle.reset();
    if (context_)
        libusb_exit(context_);
}

// USB may be missing at start (no usbfs, no udev yet); every scan tries again.
bool UsbSession::initialised()
{
    if (context_)
        return true;
    const int result = libusb_init(&context_);
    if (result == LIBUSB_SUCCESS) {
        initError_ = LIBUSB_SUCCESS;
        return true;
    }
    context_ = nullptr;
    if (result != initError_)
        notices_ << "kv4810: cannot use USB: " << libusb_strerror(result) << std::endl;
    initError_ = result;
    return false;
}

std::uint32_t UsbSession::connectedDevices()
{
    if (!initialised())
        return 0;
    endUpdateSessions();
    probeTimeouts_.startScan();
    const UsbDeviceList list(context_);
    std::vector<DeviceLocation> boards;
    for (libusb_device* device : list.devices()) {
        if (const std::optional<UsbBoard> board = asBoard(device))
            boards.push_back(board->location);
    }

    const SlotTable::Changes changes = slots_.update(boards);
    for (const std::uint32_t index : changes.freed) {
        links_[index] = Link{};
        probeTimeouts_.forget(index);
    }
    for (const DeviceLocation& location : changes.newlyLeftOut)
        notices_ << "kv4810: more than " << SlotTable::kSlotCount
                 << " boards are connected; the board at " << describe(location) << " is left out."
                 << std::endl;
    return changes.mask;
}

std::uint32_t UsbSession::productId(std::uint32_t device, std::uint16_t& reported)
{
    return withBoard(device, [&](const UsbBoard& board) {
        reported = board.descriptor.idProduct;
        return kStatusSuccess;
    });
}

std::uint32_t UsbSession::place(std::uint32_t device, BoardSighting& place)
{
    return withBoard(device, [&](const UsbBoard& board) {
        place.location = board.location;
        place.vendorId = board.descriptor.idVendor;
        return kStatusSuccess;
    });
}

std::uint32_t UsbSession::vendorRead(std::uint32_t device, const VendorSetup& request,
                                     std::span<std::uint8_t> buffer, std::int32_t& received)
{
    return run(device, {LIBUSB_ENDPOINT_IN, request, buffer.data(), buffer.size()}, received);
}

std::uint32_t UsbSession::vendorWrite(std::uint32_t device, const VendorSetup& request,
                                      std::span<const std::uint8_t> data)
{
    if (request.request == HELPER_REQ_EEPROM) {
        if (const std::uint32_t status = checkEepromWrite(device); status != kStatusSuccess)
            return status;
    }
    // libusb takes a non-const buffer for both directions but only reads it on OUT.
    auto* bytes = const_cast<std::uint8_t*>(data.data());
    int sent = 0;
    return run(device, {LIBUSB_ENDPOINT_OUT, request, bytes, data.size()}, sent);
}

std::uint32_t UsbSession::confirm(std::uint32_t device)
{
    if (!slots_.locationOf(device))
        return kStatusNotFound;
    links_[device].confirmed = true;
    links_[device].refusal.clear();
    return kStatusSuccess;
}

std::string UsbSession::refusal(std::uint32_t device) const
{
    return device < links_.size() ? links_[device].refusal : std::string();
}

// The verdict is kept for the update session, so that the retry and the wipe after a write cut
// short, which may leave the header mixed, are judged by what the board held at the start.
std::uint32_t UsbSession::checkEepromWrite(std::uint32_t device)
{
    if (!slots_.locationOf(device))
        return kStatusNotFound;
    Link& link = links_[device];
    if (link.confirmed)
        return kStatusSuccess;
    if (link.eepromCheck == EepromCheck::Pending) {
        if (const std::uint32_t status = judgeEepromOf(device); status != kStatusSuccess)
            return status;
    }
    if (link.eepromCheck == EepromCheck::Passed)
        return kStatusSuccess;
    link.unreachable = true;  // the write was not sent
    return kStatusNotKv4810;
}

// Sets the slot's verdict; a status when the board could not be asked at all.
std::uint32_t UsbSession::judgeEepromOf(std::uint32_t device)
{
    bool bare = false;
    if (const std::uint32_t status = withBoard(device, [&](const UsbBoard& board) {
            bare = needsEepromCheck(board.descriptor.idVendor, board.descriptor.idProduct);
            return kStatusSuccess;
        });
        status != kStatusSuccess)
        return status;
    Link& link = links_[device];
    if (!bare) {
        link.eepromCheck = EepromCheck::Passed;
        return kStatusSuccess;
    }
    // Part of the update: read with the full timeout, not as a look.
    startUpdate(device);
    std::array<std::uint8_t, BOOT_HEADER_LENGTH> header{};
    std::int32_t received = 0;
    const std::uint32_t status =
        run(device, {LIBUSB_ENDPOINT_IN, {HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0}, header.data(), header.size()},
            received);
    if (status == kStatusNoDevice || link.unreachable)
        return status;
    const EepromVerdict verdict =
        judgeEeprom({status, std::span<const std::uint8_t>(header).first(static_cast<std::size_t>(received))});
    link.eepromCheck = verdict.kv4810 ? EepromCheck::Passed : EepromCheck::Refused;
    link.refusal = verdict.holds;
    return kStatusSuccess;
}

std::uint32_t UsbSession::deniedCount() const
{
    return static_cast<std::uint32_t>(std::ranges::count_if(links_, [](const Link& link) { return link.denied; }));
}

bool UsbSession::unreachable(std::uint32_t device) const
{
    return device >= links_.size() || links_[device].unreachable;
}

std::optional<UsbBoard> UsbSession::findBoard(std::span<libusb_device* const> connected, const DeviceLocation& location)
{
    for (libusb_device* candidate : connected) {
        if (std::optional<UsbBoard> board = asBoard(candidate); board && board->location == location)
            return board;
    }
    return std::nullopt;
}

std::uint32_t UsbSession::run(std::uint32_t device, const Transfer& transfer, std::int32_t& transferred)
{
    transferred = 0;
    bool found = false;
    const std::uint32_t status = withBoard(device, [&](const UsbBoard& board) {
        found = true;
        return transferOn(device, board, transfer, transferred);
    });
    if (!found && device < links_.size())
        links_[device].unreachable = true;
    return status;
}

std::uint32_t UsbSession::transferOn(std::uint32_t device, const UsbBoard& board, const Transfer& transfer,
                                     std::int32_t& transferred)
{
    Link& link = links_[device];
    const bool look = transfer.direction == LIBUSB_ENDPOINT_IN && !link.updating;
    if (!look)
        startUpdate(device);
    const ProbeTimeouts::Board probed{device, libusb_get_device_address(board.device)};
    const std::optional<ProbeTimeouts::Wait> wait =
        look ? probeTimeouts_.waitFor(probed, ProbeTimeouts::Clock::now()) : std::optional(kControlTimeout);
    link.unreachable = false;
    if (!wait)
        return kStatusTimeout;
    if (const std::uint32_t status = reach(link, board); status != kStatusSuccess) {
        link.unreachable = true;
        return status;
    }

    const auto requestType =
        static_cast<std::uint8_t>(transfer.direction | LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE);
    const VendorSetup& request = transfer.request;
    const int result = libusb_control_transfer(link.handle.get(), requestType, request.request, request.value,
                                               request.index, transfer.data,
                                               static_cast<std::uint16_t>(transfer.length),
                                               static_cast<unsigned>(wait->count()));
    if (look)
        release(link);
    if (look && result == LIBUSB_ERROR_TIMEOUT)
        probeTimeouts_.timedOut(probed, *wait, ProbeTimeouts::Clock::now());
    if (result == LIBUSB_ERROR_NO_DEVICE)
        link = Link{};
    transferred = std::max(result, 0);
    if (transfer.direction == LIBUSB_ENDPOINT_OUT)
        return writeStatus(result, static_cast<std::uint32_t>(transfer.length));
    return statusFromLibusb(result);
}

void UsbSession::startUpdate(std::uint32_t device)
{
    Link& link = links_[device];
    if (link.updating)
        return;
    link.updating = true;
    probeTimeouts_.forget(device);
}

std::uint32_t UsbSession::reach(Link& link, const UsbBoard& board)
{
    if (const std::uint32_t status = openHandle(link, board); status != kStatusSuccess)
        return status;
    return claim(link);
}

// The libusb_device behind a slot changes when its board re-enumerates at the same port; the
// old handle then talks to a device that is gone, so it is replaced.
std::uint32_t UsbSession::openHandle(Link& link, const UsbBoard& board)
{
    if (link.handle && libusb_get_device(link.handle.get()) == board.device)
        return kStatusSuccess;
    link.handle.reset();
    link.claimed = false;
    link.driverDetached = false;
    libusb_device_handle* opened = nullptr;
    const int result = libusb_open(board.device, &opened);
    // Only boards the udev rule covers count as refused: for others it would not help.
    link.denied =
        result == LIBUSB_ERROR_ACCESS && isOpenedIdentity(board.descriptor.idVendor, board.descriptor.idProduct);
    if (link.denied)
        noticeNoPermission(board);
    if (result != LIBUSB_SUCCESS)
        return statusFromLibusb(result);
    link.handle.reset(opened);
    return kStatusSuccess;
}

// Another program (or another session) that claimed the interface gets its transfers through
// undisturbed: ours fail with kStatusBusy. A kernel driver bound to the board (usbtest binds
// the bare FX2) also holds the interface, but it sends nothing unless asked: a look goes
// through unclaimed beside it, while an update detaches it, so that its claim keeps every
// other updater out until the session ends.
std::uint32_t UsbSession::claim(Link& link)
{
    if (link.claimed)
        return kStatusSuccess;
    libusb_device_handle* handle = link.handle.get();
    int result = libusb_claim_interface(handle, kInterface);
    if (result == LIBUSB_ERROR_BUSY && libusb_kernel_driver_active(handle, kInterface) == 1) {
        if (!link.updating)
            return kStatusSuccess;
        if (libusb_detach_kernel_driver(handle, kInterface) == LIBUSB_SUCCESS) {
            link.driverDetached = true;
            result = libusb_claim_interface(handle, kInterface);
        }
    }
    if (result == LIBUSB_SUCCESS) {
        link.claimed = true;
        return kStatusSuccess;
    }
    giveDriverBack(link);
    return statusFromLibusb(result);
}

void UsbSession::release(Link& link)
{
    if (link.claimed)
        libusb_release_interface(link.handle.get(), kInterface);
    link.claimed = false;
    giveDriverBack(link);
}

void UsbSession::giveDriverBack(Link& link)
{
    if (!link.driverDetached)
        return;
    libusb_attach_kernel_driver(link.handle.get(), kInterface);
    link.driverDetached = false;
}

void UsbSession::endUpdateSessions()
{
    for (Link& link : links_) {
        release(link);
        link.updating = false;
        link.eepromCheck = EepromCheck::Pending;
    }
}

void UsbSession::noticeNoPermission(const UsbBoard& board)
{
    if (!noPermissionNoticed_.insert(board.location).second)
        return;
    std::ostringstream refused;
    refused << "the board " << std::hex << std::setfill('0') << std::setw(4) << board.descriptor.idVendor << ':'
            << std::setw(4) << board.descriptor.idProduct << " at " << describe(board.location);
    notices_ << "kv4810: " << NoPermissionText(refused.str()) << std::endl;
}

} // namespace qorvel_usb
