// SPDX-License-Identifier: MIT
#include "UsbfsNode.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
// After sys/ioctl.h, whose macros it uses.
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace usbfs {

namespace {

constexpr std::size_t kSetupSize = 8;

sim::SetupPacket SetupOf(const std::uint8_t* bytes)
{
    auto word = [bytes](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    return {bytes[0], bytes[1], word(2), word(4), word(6)};
}

// The status usbfs gives a URB for each way the device can end a control transfer.
int UrbStatusOf(sim::TransferStatus status)
{
    switch (status) {
    case sim::TransferStatus::Ok: return 0;
    case sim::TransferStatus::Stall: return -EPIPE;
    case sim::TransferStatus::Overflow: return -EOVERFLOW;
    case sim::TransferStatus::NoDevice: return -ESHUTDOWN;
    case sim::TransferStatus::Timeout: break; // never completes by itself
    }
    return -EPROTO;
}

usbdevfs_urb& UrbOf(UMockdevIoctlData* data)
{
    return *reinterpret_cast<usbdevfs_urb*>(data->data);
}

} // namespace

UsbfsNode::UsbfsNode(std::shared_ptr<BoardOnBus> board, GoneCallback gone)
    : board_(std::move(board)), gone_(std::move(gone)), handler_(umockdev_ioctl_base_new())
{
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(handler_, "client-connected", G_CALLBACK(OnOpened), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(OnClosed), this);
}

UsbfsNode::~UsbfsNode()
{
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
}

void UsbfsNode::GatePolls(const std::string& nodeFile)
{
    const std::lock_guard lock(mutex_);
    gate_ = std::make_unique<PollGate>(nodeFile);
}

void UsbfsNode::Disconnect()
{
    const std::lock_guard lock(mutex_);
    DisconnectLocked();
}

void UsbfsNode::DisconnectLocked()
{
    disconnected_ = true;
    for (auto& [client, file] : files_) {
        for (DataRef& urb : file.Waiting) {
            UrbOf(urb.get()).status = -ESHUTDOWN;
            file.Reapable.push_back(std::move(urb));
        }
        file.Waiting.clear();
    }
    UpdateGate();
}

void UsbfsNode::PullAtTransfer(unsigned count)
{
    const std::lock_guard lock(mutex_);
    transfersBeforePull_ = count;
}

unsigned UsbfsNode::OpenAttempts() const
{
    const std::lock_guard lock(mutex_);
    return openAttempts_;
}

gboolean UsbfsNode::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto& node = *static_cast<UsbfsNode*>(self);
    bool vanished = false;
    const Reply reply = node.Serve(client, vanished);
    umockdev_ioctl_client_complete(client, reply.Result, reply.Error);
    if (vanished)
        node.gone_(&node);
    return TRUE;
}

void UsbfsNode::OnOpened(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto& node = *static_cast<UsbfsNode*>(self);
    const std::lock_guard lock(node.mutex_);
    ++node.openAttempts_;
    node.files_[client];
    if (node.board_->Foreign())
        ADD_FAILURE() << "the foreign device " << node.board_->Name() << " was opened";
}

void UsbfsNode::OnClosed(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto& node = *static_cast<UsbfsNode*>(self);
    const std::lock_guard lock(node.mutex_);
    node.files_.erase(client);
    // Closing a file gives up its claim, as in usbfs.
    if (node.claimedBy_ == client)
        node.claimedBy_ = nullptr;
    node.UpdateGate();
}

UsbfsNode::Reply UsbfsNode::Serve(UMockdevIoctlClient* client, bool& vanished)
{
    const std::lock_guard lock(mutex_);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (board_->Foreign())
        ADD_FAILURE() << "request 0x" << std::hex << request << " reached the foreign device " << board_->Name();
    const Reply reply = Dispatch(client, request, vanished);
    // Before the caller wakes, so that its next poll already sees what it may reap.
    UpdateGate();
    return reply;
}

UsbfsNode::Reply UsbfsNode::Dispatch(UMockdevIoctlClient* client, unsigned long request, bool& vanished)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    OpenFile& file = files_[client];
    switch (request) {
    case USBDEVFS_SUBMITURB: return Submit(arg, file, vanished);
    // Both reap without blocking: every URB is answered or waiting for a discard by now.
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: return Reap(arg, file);
    case USBDEVFS_DISCARDURB: return Discard(arg, file);
    case USBDEVFS_GET_CAPABILITIES: return Capabilities(arg);
    case USBDEVFS_GETDRIVER: return DriverOf(arg);
    case USBDEVFS_CLAIMINTERFACE: return ClaimInterface(client);
    case USBDEVFS_RELEASEINTERFACE: return ReleaseInterface(client);
    case USBDEVFS_IOCTL: return DriverRequest(arg);
    case USBDEVFS_DISCONNECT_CLAIM: return DisconnectAndClaim(client, arg);
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET: return DeviceRequest();
    default: return {-1, ENOTTY};
    }
}

UsbfsNode::Reply UsbfsNode::DeviceRequest() const
{
    return disconnected_ ? Reply{-1, ENODEV} : Reply{0, 0};
}

void UsbfsNode::HoldInterface(InterfaceHolder holder)
{
    const std::lock_guard lock(mutex_);
    holder_ = holder;
}

bool UsbfsNode::InterfaceClaimed() const
{
    const std::lock_guard lock(mutex_);
    return claimedBy_ != nullptr;
}

// Interface 0 is the board's only one, so the argument need not be read.
UsbfsNode::Reply UsbfsNode::ClaimInterface(UMockdevIoctlClient* client)
{
    if (disconnected_)
        return {-1, ENODEV};
    if (holder_ != InterfaceHolder::Nobody || (claimedBy_ && claimedBy_ != client))
        return {-1, EBUSY};
    claimedBy_ = client;
    return {0, 0};
}

UsbfsNode::Reply UsbfsNode::ReleaseInterface(UMockdevIoctlClient* client)
{
    if (disconnected_)
        return {-1, ENODEV};
    if (claimedBy_ != client)
        return {-1, EINVAL};
    claimedBy_ = nullptr;
    return {0, 0};
}

// usbfs names itself as the driver of an interface a program has claimed.
const char* UsbfsNode::DriverName() const
{
    if (holder_ == InterfaceHolder::KernelDriver)
        return "usbtest";
    if (holder_ == InterfaceHolder::OtherProgram || claimedBy_)
        return "usbfs";
    return nullptr;
}

UsbfsNode::Reply UsbfsNode::DriverOf(UMockdevIoctlData* arg) const
{
    if (disconnected_)
        return {-1, ENODEV};
    const char* name = DriverName();
    if (!name)
        return {-1, ENODATA};
    const DataRef driver(umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr));
    if (!driver)
        return {-1, EFAULT};
    auto& answer = *reinterpret_cast<usbdevfs_getdriver*>(driver->data);
    std::snprintf(answer.driver, sizeof answer.driver, "%s", name);
    return {0, 0};
}

InterfaceHolder UsbfsNode::Holder() const
{
    const std::lock_guard lock(mutex_);
    return holder_;
}

// A program's request to the interface's kernel driver: unbind it (DISCONNECT) or let the
// kernel bind it again (CONNECT), which it does only while no program holds the interface.
UsbfsNode::Reply UsbfsNode::DriverRequest(UMockdevIoctlData* arg)
{
    if (disconnected_)
        return {-1, ENODEV};
    const DataRef command(umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr));
    if (!command)
        return {-1, EFAULT};
    switch (reinterpret_cast<const usbdevfs_ioctl*>(command->data)->ioctl_code) {
    case USBDEVFS_DISCONNECT:
        if (holder_ != InterfaceHolder::KernelDriver)
            return {-1, ENODATA};
        UnbindDriver();
        ++unguardedUnbinds_;
        return {0, 0};
    case USBDEVFS_CONNECT:
        if (driverUnbound_ && !claimedBy_) {
            holder_ = InterfaceHolder::KernelDriver;
            driverUnbound_ = false;
        }
        return {0, 0};
    default: return {-1, ENOTTY};
    }
}

void UsbfsNode::UnbindDriver()
{
    holder_ = InterfaceHolder::Nobody;
    driverUnbound_ = true;
}

// Unbinds the interface's driver and claims the interface in one step, unless the driver is the
// one the flags name (IF_DRIVER) or spare (EXCEPT_DRIVER). Only a kernel driver can be unbound
// here: the claim of another program (usbfs) is never taken.
UsbfsNode::Reply UsbfsNode::DisconnectAndClaim(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    if (disconnected_)
        return {-1, ENODEV};
    const DataRef request(umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_disconnect_claim), nullptr));
    if (!request)
        return {-1, EFAULT};
    const auto& claim = *reinterpret_cast<const usbdevfs_disconnect_claim*>(request->data);
    if (const char* driver = claimedBy_ == client ? nullptr : DriverName()) {
        const bool named = std::strncmp(claim.driver, driver, sizeof claim.driver) == 0;
        if (((claim.flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER) && !named) ||
            ((claim.flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) && named) ||
            holder_ != InterfaceHolder::KernelDriver)
            return {-1, EBUSY};
        UnbindDriver();
    }
    return ClaimInterface(client);
}

unsigned UsbfsNode::UnguardedUnbinds() const
{
    const std::lock_guard lock(mutex_);
    return unguardedUnbinds_;
}

UsbfsNode::Reply UsbfsNode::Capabilities(UMockdevIoctlData* arg)
{
    if (disconnected_)
        return {-1, ENODEV};
    const DataRef flags(umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr));
    if (!flags)
        return {-1, EFAULT};
    // Only control transfers are served, and none of the capabilities concern them.
    std::memset(flags->data, 0, sizeof(std::uint32_t));
    return {0, 0};
}

UsbfsNode::Reply UsbfsNode::Submit(UMockdevIoctlData* arg, OpenFile& file, bool& vanished)
{
    if (disconnected_)
        return {-1, ENODEV};
    DataRef urbData(umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr));
    if (!urbData)
        return {-1, EFAULT};
    usbdevfs_urb& urb = UrbOf(urbData.get());
    if (urb.type != USBDEVFS_URB_TYPE_CONTROL || urb.buffer_length < static_cast<int>(kSetupSize))
        return {-1, EINVAL};
    const DataRef buffer(umockdev_ioctl_data_resolve(urbData.get(), offsetof(usbdevfs_urb, buffer),
                                                     static_cast<gsize>(urb.buffer_length), nullptr));
    if (!buffer)
        return {-1, EFAULT};
    const sim::SetupPacket setup = SetupOf(buffer->data);
    if (setup.wLength > urb.buffer_length - static_cast<int>(kSetupSize))
        return {-1, EINVAL};

    if (transfersBeforePull_ && --*transfersBeforePull_ == 0) {
        transfersBeforePull_.reset();
        board_->PowerDown();
    }
    if (!board_->Powered()) {
        DisconnectLocked();
        vanished = true;
        return {-1, ENODEV};
    }
    const sim::ControlResult result = RunOnBoard(setup, {buffer->data + kSetupSize, setup.wLength});
    urb.status = UrbStatusOf(result.Status);
    urb.actual_length = static_cast<int>(result.Transferred);
    if (result.Status == sim::TransferStatus::Timeout)
        file.Waiting.push_back(std::move(urbData));
    else
        file.Reapable.push_back(std::move(urbData));
    if (!board_->Powered()) {
        DisconnectLocked();
        vanished = true;
    }
    return {0, 0};
}

sim::ControlResult UsbfsNode::RunOnBoard(const sim::SetupPacket& setup, std::span<std::uint8_t> data)
{
    try {
        return board_->Transfer(setup, data);
    } catch (const std::exception& unmodelled) {
        ADD_FAILURE() << board_->Name() << " cannot serve the transfer: " << unmodelled.what();
        return {sim::TransferStatus::Stall, 0};
    }
}

UsbfsNode::Reply UsbfsNode::Reap(UMockdevIoctlData* arg, OpenFile& file)
{
    if (file.Reapable.empty())
        return disconnected_ ? Reply{-1, ENODEV} : Reply{-1, EAGAIN};
    // The argument points at the caller's variable that gets the address of its own URB.
    const DataRef answer(umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr));
    if (!answer)
        return {-1, EFAULT};
    const DataRef urb = std::move(file.Reapable.front());
    file.Reapable.pop_front();
    umockdev_ioctl_data_set_ptr(answer.get(), 0, urb.get());
    return {0, 0};
}

UsbfsNode::Reply UsbfsNode::Discard(UMockdevIoctlData* arg, OpenFile& file)
{
    gulong address = 0;
    std::memcpy(&address, arg->data, std::min(sizeof address, static_cast<std::size_t>(arg->data_len)));
    const auto waiting =
        std::ranges::find_if(file.Waiting, [address](const DataRef& urb) { return urb->client_addr == address; });
    // A URB that already completed cannot be discarded; libusb expects EINVAL then.
    if (waiting == file.Waiting.end())
        return {-1, EINVAL};
    UrbOf(waiting->get()).status = -ENOENT;
    file.Reapable.push_back(std::move(*waiting));
    file.Waiting.erase(waiting);
    return {0, 0};
}

void UsbfsNode::UpdateGate()
{
    if (!gate_)
        return;
    const bool anyReapable =
        std::ranges::any_of(files_, [](const auto& entry) { return !entry.second.Reapable.empty(); });
    if (anyReapable)
        gate_->Open();
    else
        gate_->Close();
}

} // namespace usbfs
