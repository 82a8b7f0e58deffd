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
    Initialised();
}

UsbSession::~UsbSession()
{
    // Handles must be closed before their context goes; closing one gives up its claim, but
    // only ending the session gives a detached kernel driver its board back.
    EndUpdateSessions();
    for (Link& link : links_)
        link = Link{};
    if (context_)
        libusb_exit(context_);
}

// USB may be missing at start (no usbfs, no udev yet); every scan tries again.
bool UsbSession::Initialised()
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

std::uint32_t UsbSession::ConnectedDevices()
{
    if (!Initialised())
        return 0;
    EndUpdateSessions();
    probeTimeouts_.StartScan();
    const UsbDeviceList list(context_);
    std::vector<DeviceLocation> boards;
    for (libusb_device* device : list.Devices()) {
        if (const std::optional<UsbBoard> board = AsBoard(device))
            boards.push_back(board->Location);
    }

    const SlotTable::Changes changes = slots_.Update(boards);
    for (const std::uint32_t index : changes.Freed) {
        links_[index] = Link{};
        probeTimeouts_.Forget(index);
    }
    for (const DeviceLocation& location : changes.NewlyLeftOut)
        notices_ << "kv4810: more than " << SlotTable::kSlotCount << " boards are connected; the board at "
                 << Describe(location) << " is left out." << std::endl;
    return changes.Mask;
}

std::uint32_t UsbSession::ProductId(std::uint32_t device, std::uint16_t& reported)
{
    return WithBoard(device, [&](const UsbBoard& board) {
        reported = board.Descriptor.idProduct;
        return kStatusSuccess;
    });
}

std::uint32_t UsbSession::Place(std::uint32_t device, BoardSighting& place)
{
    return WithBoard(device, [&](const UsbBoard& board) {
        place.Location = board.Location;
        place.VendorId = board.Descriptor.idVendor;
        return kStatusSuccess;
    });
}

std::uint32_t UsbSession::VendorRead(std::uint32_t device, const VendorSetup& request, std::span<std::uint8_t> buffer,
                                     std::int32_t& received)
{
    return Run(device, {LIBUSB_ENDPOINT_IN, request, buffer.data(), buffer.size()}, received);
}

std::uint32_t UsbSession::VendorWrite(std::uint32_t device, const VendorSetup& request,
                                      std::span<const std::uint8_t> data)
{
    if (request.Request == HELPER_REQ_EEPROM) {
        if (const std::uint32_t status = CheckEepromWrite(device); status != kStatusSuccess)
            return status;
    }
    // libusb takes a non-const buffer for both directions but only reads it on OUT.
    auto* bytes = const_cast<std::uint8_t*>(data.data());
    int sent = 0;
    return Run(device, {LIBUSB_ENDPOINT_OUT, request, bytes, data.size()}, sent);
}

std::uint32_t UsbSession::Confirm(std::uint32_t device)
{
    if (!slots_.LocationOf(device))
        return kStatusNotFound;
    links_[device].Confirmed = true;
    links_[device].Refusal.clear();
    return kStatusSuccess;
}

std::string UsbSession::Refusal(std::uint32_t device) const
{
    return device < links_.size() ? links_[device].Refusal : std::string();
}

// The verdict is kept for the update session, so that the retry and the wipe after a write cut
// short, which may leave the header mixed, are judged by what the board held at the start.
std::uint32_t UsbSession::CheckEepromWrite(std::uint32_t device)
{
    if (!slots_.LocationOf(device))
        return kStatusNotFound;
    Link& link = links_[device];
    if (link.Confirmed)
        return kStatusSuccess;
    if (link.EepromCheck == EepromCheck::Pending) {
        if (const std::uint32_t status = JudgeEepromOf(device); status != kStatusSuccess)
            return status;
    }
    if (link.EepromCheck == EepromCheck::Passed)
        return kStatusSuccess;
    link.Unreachable = true; // the write was not sent
    return kStatusNotKv4810;
}

// Sets the slot's verdict; a status when the board could not be asked at all.
std::uint32_t UsbSession::JudgeEepromOf(std::uint32_t device)
{
    bool bare = false;
    board::ReportedIdentity reported{};
    if (const std::uint32_t status = WithBoard(device,
                                               [&](const UsbBoard& board) {
                                                   bare = board.Descriptor.idVendor == FX2_DEFAULT_VENDOR_ID &&
                                                          board::CameUpBare(board.Descriptor.idProduct);
                                                   reported = {board.Descriptor.idProduct, board.Descriptor.idVendor};
                                                   return kStatusSuccess;
                                               });
        status != kStatusSuccess)
        return status;
    Link& link = links_[device];
    if (!bare) {
        link.EepromCheck = EepromCheck::Passed;
        return kStatusSuccess;
    }
    // Part of the update: read with the full timeout, not as a look.
    StartUpdate(device);
    std::array<std::uint8_t, BOOT_HEADER_LENGTH> header{};
    std::int32_t received = 0;
    const std::uint32_t status = Run(
        device, {LIBUSB_ENDPOINT_IN, {HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0}, header.data(), header.size()}, received);
    if (status == kStatusNoDevice || link.Unreachable)
        return status;
    const board::EepromVerdict verdict = board::JudgeEeprom(
        {status, std::span<const std::uint8_t>(header).first(static_cast<std::size_t>(received))}, reported);
    link.EepromCheck = verdict.Kv4810 ? EepromCheck::Passed : EepromCheck::Refused;
    link.Refusal = verdict.Holds;
    return kStatusSuccess;
}

std::uint32_t UsbSession::DeniedCount() const
{
    return static_cast<std::uint32_t>(std::ranges::count_if(links_, [](const Link& link) { return link.Denied; }));
}

bool UsbSession::Unreachable(std::uint32_t device) const
{
    return device >= links_.size() || links_[device].Unreachable;
}

std::uint32_t UsbSession::Run(std::uint32_t device, const Transfer& transfer, std::int32_t& transferred)
{
    transferred = 0;
    bool found = false;
    const std::uint32_t status = WithBoard(device, [&](const UsbBoard& board) {
        found = true;
        return TransferOn(device, board, transfer, transferred);
    });
    if (!found && device < links_.size())
        links_[device].Unreachable = true;
    return status;
}

std::uint32_t UsbSession::TransferOn(std::uint32_t device, const UsbBoard& board, const Transfer& transfer,
                                     std::int32_t& transferred)
{
    Link& link = links_[device];
    const bool look = transfer.Direction == LIBUSB_ENDPOINT_IN && !link.Updating;
    if (!look)
        StartUpdate(device);
    const ProbeTimeouts::Board probed{device, libusb_get_device_address(board.Device)};
    const std::optional<ProbeTimeouts::Wait> wait =
        look ? probeTimeouts_.WaitFor(probed, ProbeTimeouts::Clock::now()) : std::optional(kControlTimeout);
    link.Unreachable = false;
    if (!wait)
        return kStatusTimeout;
    if (const std::uint32_t status = Reach(link, board); status != kStatusSuccess) {
        link.Unreachable = true;
        return status;
    }

    const int result = link.Handle.Control(transfer, *wait);
    if (look)
        link.Handle.Release();
    if (look && result == LIBUSB_ERROR_TIMEOUT)
        probeTimeouts_.TimedOut(probed, *wait, ProbeTimeouts::Clock::now());
    if (result == LIBUSB_ERROR_NO_DEVICE)
        link = Link{};
    transferred = std::max(result, 0);
    if (transfer.Direction == LIBUSB_ENDPOINT_OUT)
        return WriteStatus(result, static_cast<std::uint32_t>(transfer.Length));
    return StatusFromLibusb(result);
}

void UsbSession::StartUpdate(std::uint32_t device)
{
    Link& link = links_[device];
    if (link.Updating)
        return;
    link.Updating = true;
    probeTimeouts_.Forget(device);
}

std::uint32_t UsbSession::Reach(Link& link, const UsbBoard& board)
{
    const std::uint32_t opened = link.Handle.Open(board.Device);
    // Only boards the udev rule covers count as refused: for others it would not help.
    link.Denied =
        opened == kStatusAccessDenied && IsOpenedIdentity(board.Descriptor.idVendor, board.Descriptor.idProduct);
    if (link.Denied)
        NoticeNoPermission(board);
    if (opened != kStatusSuccess)
        return opened;
    return link.Handle.Claim(link.Updating);
}

void UsbSession::EndUpdateSessions()
{
    for (Link& link : links_) {
        link.Handle.Release();
        link.Updating = false;
        link.EepromCheck = EepromCheck::Pending;
    }
}

void UsbSession::NoticeNoPermission(const UsbBoard& board)
{
    if (!noPermissionNoticed_.insert(board.Location).second)
        return;
    std::ostringstream refused;
    refused << "the board " << std::hex << std::setfill('0') << std::setw(4) << board.Descriptor.idVendor << ':'
            << std::setw(4) << board.Descriptor.idProduct << " at " << Describe(board.Location);
    notices_ << "kv4810: " << NoPermissionText(refused.str()) << std::endl;
}

} // namespace qorvel_usb
