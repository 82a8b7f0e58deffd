// SPDX-License-Identifier: MIT
#include "UsbSession.h"

#include "DeviceFilter.h"
#include "DeviceStatus.h"
#include "EepromGuard.h"
#include "PermissionAdvice.h"
#include "UsbBoard.h"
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
        link = Link{};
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
        notices_ << "kv4810: more than " << SlotTable::kSlotCount << " boards are connected; the board at "
                 << describe(location) << " is left out." << std::endl;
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

std::uint32_t UsbSession::vendorRead(std::uint32_t device, const VendorSetup& request, std::span<std::uint8_t> buffer,
                                     std::int32_t& received)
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
    link.unreachable = true; // the write was not sent
    return kStatusNotKv4810;
}

// Sets the slot's verdict; a status when the board could not be asked at all.
std::uint32_t UsbSession::judgeEepromOf(std::uint32_t device)
{
    bool bare = false;
    board::ReportedIdentity reported{};
    if (const std::uint32_t status = withBoard(device,
                                               [&](const UsbBoard& board) {
                                                   bare = board.descriptor.idVendor == FX2_DEFAULT_VENDOR_ID &&
                                                          board::CameUpBare(board.descriptor.idProduct);
                                                   reported = {board.descriptor.idProduct, board.descriptor.idVendor};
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
    const std::uint32_t status = run(
        device, {LIBUSB_ENDPOINT_IN, {HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0}, header.data(), header.size()}, received);
    if (status == kStatusNoDevice || link.unreachable)
        return status;
    const board::EepromVerdict verdict = board::JudgeEeprom(
        {status, std::span<const std::uint8_t>(header).first(static_cast<std::size_t>(received))}, reported);
    link.eepromCheck = verdict.Kv4810 ? EepromCheck::Passed : EepromCheck::Refused;
    link.refusal = verdict.Holds;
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

    const int result = link.handle.control(transfer, *wait);
    if (look)
        link.handle.release();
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
    const std::uint32_t opened = link.handle.open(board.device);
    // Only boards the udev rule covers count as refused: for others it would not help.
    link.denied =
        opened == kStatusAccessDenied && isOpenedIdentity(board.descriptor.idVendor, board.descriptor.idProduct);
    if (link.denied)
        noticeNoPermission(board);
    if (opened != kStatusSuccess)
        return opened;
    return link.handle.claim(link.updating);
}

void UsbSession::endUpdateSessions()
{
    for (Link& link : links_) {
        link.handle.release();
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
