// SPDX-License-Identifier: MIT
// An emulated USB bus for the real libusb, through umockdev: a root hub (bus 1) with simulated
// boards at its ports. Each board appears as the FX2's default device shows it after its last
// power-up, and its control transfers run on the simulated board (see UsbfsNode).
//
// libusb sets up its view of udev once per process, at its first libusb_init, so the bus must
// be made before that and outlive every libusb context. The process must run with umockdev's
// preload library in LD_PRELOAD from its start.
//
// Calls are for the test thread; the boards' own transfers arrive on umockdev's handler thread.
#pragma once

#include "BoardOnBus.h"
#include "TaskQueue.h"
#include "UsbfsNode.h"

#include <umockdev.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace usbfs {

class EmulatedUsbBus {
public:
    static constexpr std::uint8_t kBusNumber = 1;

    EmulatedUsbBus();
    ~EmulatedUsbBus();
    EmulatedUsbBus(const EmulatedUsbBus&) = delete;
    EmulatedUsbBus& operator=(const EmulatedUsbBus&) = delete;

    // Puts a new board at root hub port `port` (1 and up), powered up and enumerated.
    // A foreign BoardRecipe's board fails the running test as soon as anything opens it.
    void Plug(unsigned port, const rack::BoardRecipe& recipe);
    // Cuts the board's power and takes it off the bus; open handles fail from now on.
    void Unplug(unsigned port);
    // A power cycle: the board comes back at the same port, at a new address, with the
    // identity its EEPROM now gives it.
    void Replug(unsigned port);
    // The board is pulled just as the count-th transfer from now (1 = the next) reaches it.
    void PullAtTransfer(unsigned port, unsigned count);
    // Opening the board's node fails for lack of permission, as without the udev rule (a
    // process with CAP_DAC_OVERRIDE, as root has, still gets through; see NoDacOverride).
    void DenyAccess(unsigned port);
    void AllowAccess(unsigned port);
    // Another program or a kernel driver holds the board's interface 0, or nobody.
    void HoldInterface(unsigned port, InterfaceHolder holder);
    // Who else holds the board's interface 0 now (a kernel driver that a program unbound no longer does).
    InterfaceHolder HolderOf(unsigned port);
    // Whether our program holds the board's interface 0 now.
    bool InterfaceClaimed(unsigned port);
    // How often a program unbound the board's kernel driver without claiming interface 0 in the
    // same step (UsbfsNode::UnguardedUnbinds).
    unsigned UnguardedUnbinds(unsigned port);
    // Unplugs and forgets every board.
    void Clear();
    // Waits until boards that vanished by themselves are off sysfs.
    void Settle();

    BoardOnBus& Board(unsigned port);
    bool Plugged(unsigned port);
    // How often our code tried to open the board's node since it was last plugged in.
    unsigned OpenAttempts(unsigned port);

private:
    struct Port {
        std::shared_ptr<BoardOnBus> Board;
        UsbfsNode* Node = nullptr; // none while unplugged
        std::string DevicePath;    // "/sys/devices/..."
        std::string DeviceNode;    // "/dev/bus/usb/..."
    };

    Port& At(unsigned port);
    void Attach(unsigned port);
    void Detach(Port& port);
    void OnVanished(unsigned port, const UsbfsNode* node);
    std::uint8_t NextAddress();
    std::string FileOf(const std::string& deviceNode) const;

    UMockdevTestbed* testbed_;
    std::string rootDir_;
    std::string rootHubPath_;
    std::mutex mutex_; // ports_, addresses and every call into the testbed
    std::map<unsigned, Port> ports_;
    // Every node made, kept until the bus goes: libusb may hold one open after its board left.
    std::vector<std::unique_ptr<UsbfsNode>> nodes_;
    std::uint8_t lastAddress_ = 1;
    TaskQueue hub_; // last, so that it stops before what its tasks touch
};

} // namespace usbfs
