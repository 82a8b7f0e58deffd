// SPDX-License-Identifier: MIT
#include "EmulatedUsbBus.h"

#include "SysfsRecord.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace usbfs {

namespace {

constexpr std::uint8_t kRootHubAddress = 1;
constexpr std::uint8_t kMaxAddress = 127;

void Check(gboolean ok, GError* error, const std::string& what)
{
    if (ok)
        return;
    const std::string reason = error ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    throw std::runtime_error(what + ": " + reason);
}

void AddToTestbed(UMockdevTestbed* testbed, const UsbDeviceRecord& record)
{
    GError* error = nullptr;
    const std::string text = DescribeForTestbed(record);
    Check(umockdev_testbed_add_from_string(testbed, text.c_str(), &error), error, "adding " + record.SysfsName);
}

} // namespace

EmulatedUsbBus::EmulatedUsbBus() : testbed_(umockdev_testbed_new())
{
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    rootDir_ = root;
    g_free(root);
    const UsbDeviceRecord rootHub{"usb" + std::to_string(kBusNumber), "", kBusNumber, kRootHubAddress,
                                  RootHubDescriptors()};
    rootHubPath_ = DevicePath(rootHub);
    AddToTestbed(testbed_, rootHub);
}

EmulatedUsbBus::~EmulatedUsbBus()
{
    hub_.Drain();
    Clear();
    g_object_unref(testbed_);
}

EmulatedUsbBus::Port& EmulatedUsbBus::At(unsigned port)
{
    const auto found = ports_.find(port);
    if (found == ports_.end())
        throw std::out_of_range("no board at port " + std::to_string(port));
    return found->second;
}

void EmulatedUsbBus::Plug(unsigned port, const rack::BoardRecipe& recipe)
{
    const std::lock_guard lock(mutex_);
    if (port == 0 || ports_.contains(port))
        throw std::invalid_argument("port " + std::to_string(port) + " is not free");
    ports_[port].Board = std::make_shared<BoardOnBus>(recipe);
    Attach(port);
}

void EmulatedUsbBus::Unplug(unsigned port)
{
    const std::lock_guard lock(mutex_);
    Port& target = At(port);
    target.Board->PowerDown();
    Detach(target);
}

void EmulatedUsbBus::Replug(unsigned port)
{
    const std::lock_guard lock(mutex_);
    Port& target = At(port);
    target.Board->PowerDown();
    Detach(target);
    Attach(port);
}

void EmulatedUsbBus::PullAtTransfer(unsigned port, unsigned count)
{
    const std::lock_guard lock(mutex_);
    if (UsbfsNode* node = At(port).Node)
        node->PullAtTransfer(count);
}

void EmulatedUsbBus::DenyAccess(unsigned port)
{
    const std::lock_guard lock(mutex_);
    ::chmod(FileOf(At(port).DeviceNode).c_str(), 0);
}

void EmulatedUsbBus::AllowAccess(unsigned port)
{
    const std::lock_guard lock(mutex_);
    ::chmod(FileOf(At(port).DeviceNode).c_str(), 0666);
}

void EmulatedUsbBus::HoldInterface(unsigned port, InterfaceHolder holder)
{
    const std::lock_guard lock(mutex_);
    if (UsbfsNode* node = At(port).Node)
        node->HoldInterface(holder);
}

InterfaceHolder EmulatedUsbBus::HolderOf(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const UsbfsNode* node = At(port).Node;
    return node ? node->Holder() : InterfaceHolder::Nobody;
}

bool EmulatedUsbBus::InterfaceClaimed(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const UsbfsNode* node = At(port).Node;
    return node && node->InterfaceClaimed();
}

void EmulatedUsbBus::Clear()
{
    Settle();
    const std::lock_guard lock(mutex_);
    for (auto& [number, port] : ports_) {
        port.Board->PowerDown();
        Detach(port);
    }
    ports_.clear();
}

void EmulatedUsbBus::Settle()
{
    hub_.Drain();
}

BoardOnBus& EmulatedUsbBus::Board(unsigned port)
{
    const std::lock_guard lock(mutex_);
    return *At(port).Board;
}

bool EmulatedUsbBus::Plugged(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const auto found = ports_.find(port);
    return found != ports_.end() && found->second.Node != nullptr;
}

unsigned EmulatedUsbBus::UnguardedUnbinds(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const UsbfsNode* node = At(port).Node;
    return node ? node->UnguardedUnbinds() : 0;
}

unsigned EmulatedUsbBus::OpenAttempts(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const UsbfsNode* node = At(port).Node;
    return node ? node->OpenAttempts() : 0;
}

// The handler must be attached before the device is added: the "add" uevent may make a
// program open the node at once.
void EmulatedUsbBus::Attach(unsigned port)
{
    Port& target = At(port);
    const std::uint8_t address = NextAddress();
    const UsbDeviceRecord record{std::to_string(kBusNumber) + "-" + std::to_string(port), rootHubPath_, kBusNumber,
                                 address, target.Board->PowerUp(address)};
    target.DevicePath = "/sys" + DevicePath(record);
    target.DeviceNode = DeviceNode(kBusNumber, address);

    auto node =
        std::make_unique<UsbfsNode>(target.Board, [this, port](const UsbfsNode* gone) { OnVanished(port, gone); });
    UsbfsNode* made = node.get();
    nodes_.push_back(std::move(node));

    GError* error = nullptr;
    Check(umockdev_testbed_attach_ioctl(testbed_, target.DeviceNode.c_str(), made->Handler(), &error), error,
          "attaching " + target.DeviceNode);
    AddToTestbed(testbed_, record);
    made->GatePolls(FileOf(target.DeviceNode));
    target.Node = made;
}

// The "remove" uevent reads the device's uevent file, so it goes out before the device does.
void EmulatedUsbBus::Detach(Port& port)
{
    if (!port.Node)
        return;
    port.Node->Disconnect();
    umockdev_testbed_uevent(testbed_, port.DevicePath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, port.DevicePath.c_str());
    GError* error = nullptr;
    Check(umockdev_testbed_detach_ioctl(testbed_, port.DeviceNode.c_str(), &error), error,
          "detaching " + port.DeviceNode);
    ::unlink(FileOf(port.DeviceNode).c_str());
    port.Node = nullptr;
}

void EmulatedUsbBus::OnVanished(unsigned port, const UsbfsNode* node)
{
    hub_.Post([this, port, node] {
        const std::lock_guard lock(mutex_);
        const auto found = ports_.find(port);
        if (found != ports_.end() && found->second.Node == node)
            Detach(found->second);
    });
}

// Addresses go round like the kernel's, so a replugged board gets a fresh one.
std::uint8_t EmulatedUsbBus::NextAddress()
{
    for (unsigned tries = 0; tries < kMaxAddress; ++tries) {
        lastAddress_ = static_cast<std::uint8_t>(lastAddress_ >= kMaxAddress ? kRootHubAddress + 1 : lastAddress_ + 1);
        const std::string candidate = DeviceNode(kBusNumber, lastAddress_);
        const bool taken = std::ranges::any_of(
            ports_, [&](const auto& entry) { return entry.second.Node && entry.second.DeviceNode == candidate; });
        if (!taken)
            return lastAddress_;
    }
    throw std::runtime_error("no free USB address");
}

std::string EmulatedUsbBus::FileOf(const std::string& deviceNode) const
{
    return rootDir_ + deviceNode;
}

} // namespace usbfs
