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

void check(gboolean ok, GError* error, const std::string& what)
{
    if (ok)
        return;
    const std::string reason = error ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    throw std::runtime_error(what + ": " + reason);
}

void addToTestbed(UMockdevTestbed* testbed, const UsbDeviceRecord& record)
{
    GError* error = nullptr;
    const std::string text = describeForTestbed(record);
    check(umockdev_testbed_add_from_string(testbed, text.c_str(), &error), error, "adding " + record.sysfsName);
}

} // namespace

EmulatedUsbBus::EmulatedUsbBus() : testbed_(umockdev_testbed_new())
{
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    rootDir_ = root;
    g_free(root);
    const UsbDeviceRecord rootHub{"usb" + std::to_string(kBusNumber), "", kBusNumber, kRootHubAddress,
                                  rootHubDescriptors()};
    rootHubPath_ = devicePath(rootHub);
    addToTestbed(testbed_, rootHub);
}

EmulatedUsbBus::~EmulatedUsbBus()
{
    hub_.drain();
    clear();
    g_object_unref(testbed_);
}

EmulatedUsbBus::Port& EmulatedUsbBus::at(unsigned port)
{
    const auto found = ports_.find(port);
    if (found == ports_.end())
        throw std::out_of_range("no board at port " + std::to_string(port));
    return found->second;
}

void EmulatedUsbBus::plug(unsigned port, const rack::BoardRecipe& recipe)
{
    const std::lock_guard lock(mutex_);
    if (port == 0 || ports_.contains(port))
        throw std::invalid_argument("port " + std::to_string(port) + " is not free");
    ports_[port].board = std::make_shared<BoardOnBus>(recipe);
    attach(port);
}

void EmulatedUsbBus::unplug(unsigned port)
{
    const std::lock_guard lock(mutex_);
    Port& target = at(port);
    target.board->powerDown();
    detach(target);
}

void EmulatedUsbBus::replug(unsigned port)
{
    const std::lock_guard lock(mutex_);
    Port& target = at(port);
    target.board->powerDown();
    detach(target);
    attach(port);
}

void EmulatedUsbBus::pullAtTransfer(unsigned port, unsigned count)
{
    const std::lock_guard lock(mutex_);
    if (UsbfsNode* node = at(port).node)
        node->pullAtTransfer(count);
}

void EmulatedUsbBus::denyAccess(unsigned port)
{
    const std::lock_guard lock(mutex_);
    ::chmod(fileOf(at(port).deviceNode).c_str(), 0);
}

void EmulatedUsbBus::allowAccess(unsigned port)
{
    const std::lock_guard lock(mutex_);
    ::chmod(fileOf(at(port).deviceNode).c_str(), 0666);
}

void EmulatedUsbBus::holdInterface(unsigned port, InterfaceHolder holder)
{
    const std::lock_guard lock(mutex_);
    if (UsbfsNode* node = at(port).node)
        node->holdInterface(holder);
}

InterfaceHolder EmulatedUsbBus::interfaceHolder(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const UsbfsNode* node = at(port).node;
    return node ? node->holder() : InterfaceHolder::Nobody;
}

bool EmulatedUsbBus::interfaceClaimed(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const UsbfsNode* node = at(port).node;
    return node && node->interfaceClaimed();
}

void EmulatedUsbBus::clear()
{
    settle();
    const std::lock_guard lock(mutex_);
    for (auto& [number, port] : ports_) {
        port.board->powerDown();
        detach(port);
    }
    ports_.clear();
}

void EmulatedUsbBus::settle()
{
    hub_.drain();
}

BoardOnBus& EmulatedUsbBus::board(unsigned port)
{
    const std::lock_guard lock(mutex_);
    return *at(port).board;
}

bool EmulatedUsbBus::plugged(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const auto found = ports_.find(port);
    return found != ports_.end() && found->second.node != nullptr;
}

unsigned EmulatedUsbBus::unguardedUnbinds(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const UsbfsNode* node = at(port).node;
    return node ? node->unguardedUnbinds() : 0;
}

unsigned EmulatedUsbBus::openAttempts(unsigned port)
{
    const std::lock_guard lock(mutex_);
    const UsbfsNode* node = at(port).node;
    return node ? node->openAttempts() : 0;
}

// The handler must be attached before the device is added: the "add" uevent may make a
// program open the node at once.
void EmulatedUsbBus::attach(unsigned port)
{
    Port& target = at(port);
    const std::uint8_t address = nextAddress();
    const UsbDeviceRecord record{std::to_string(kBusNumber) + "-" + std::to_string(port), rootHubPath_, kBusNumber,
                                 address, target.board->powerUp(address)};
    target.devicePath = "/sys" + devicePath(record);
    target.deviceNode = deviceNode(kBusNumber, address);

    auto node =
        std::make_unique<UsbfsNode>(target.board, [this, port](const UsbfsNode* gone) { onVanished(port, gone); });
    UsbfsNode* made = node.get();
    nodes_.push_back(std::move(node));

    GError* error = nullptr;
    check(umockdev_testbed_attach_ioctl(testbed_, target.deviceNode.c_str(), made->handler(), &error), error,
          "attaching " + target.deviceNode);
    addToTestbed(testbed_, record);
    made->gatePolls(fileOf(target.deviceNode));
    target.node = made;
}

// The "remove" uevent reads the device's uevent file, so it goes out before the device does.
void EmulatedUsbBus::detach(Port& port)
{
    if (!port.node)
        return;
    port.node->disconnect();
    umockdev_testbed_uevent(testbed_, port.devicePath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, port.devicePath.c_str());
    GError* error = nullptr;
    check(umockdev_testbed_detach_ioctl(testbed_, port.deviceNode.c_str(), &error), error,
          "detaching " + port.deviceNode);
    ::unlink(fileOf(port.deviceNode).c_str());
    port.node = nullptr;
}

void EmulatedUsbBus::onVanished(unsigned port, const UsbfsNode* node)
{
    hub_.post([this, port, node] {
        const std::lock_guard lock(mutex_);
        const auto found = ports_.find(port);
        if (found != ports_.end() && found->second.node == node)
            detach(found->second);
    });
}

// Addresses go round like the kernel's, so a replugged board gets a fresh one.
std::uint8_t EmulatedUsbBus::nextAddress()
{
    for (unsigned tries = 0; tries < kMaxAddress; ++tries) {
        lastAddress_ = static_cast<std::uint8_t>(lastAddress_ >= kMaxAddress ? kRootHubAddress + 1 : lastAddress_ + 1);
        const std::string candidate = deviceNode(kBusNumber, lastAddress_);
        const bool taken = std::ranges::any_of(
            ports_, [&](const auto& entry) { return entry.second.node && entry.second.deviceNode == candidate; });
        if (!taken)
            return lastAddress_;
    }
    throw std::runtime_error("no free USB address");
}

std::string EmulatedUsbBus::fileOf(const std::string& deviceNode) const
{
    return rootDir_ + deviceNode;
}

} // namespace usbfs
