// SPDX-License-Identifier: MIT
// One enumeration of a board on the emulated bus: its usbfs device node, whose ioctls umockdev
// hands to this object on its handler thread. Control URBs run on the simulated board and are
// reaped as usbfs would give them back; the rest of what libusb asks of usbfs gets the answer
// of a device without a kernel driver, unless a test binds one (which a program may unbind and
// bind again, as usbfs lets it). umockdev does not end open handles when a device goes,
// so the node does it: once disconnected, every request fails with ENODEV.
#pragma once

#include "BoardOnBus.h"
#include "PollGate.h"

#include <umockdev.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace usbfs {

// Who else holds the board's interface 0, so that a claim of it fails with EBUSY.
enum class InterfaceHolder { Nobody, OtherProgram, KernelDriver };

class UsbfsNode {
public:
    // Runs on the handler thread when the board vanished by itself (pulled at a planned
    // transfer, or its power cut inside one), so the bus takes the node off sysfs.
    using GoneCallback = std::function<void(const UsbfsNode*)>;

    UsbfsNode(std::shared_ptr<BoardOnBus> board, GoneCallback gone);
    ~UsbfsNode();
    UsbfsNode(const UsbfsNode&) = delete;
    UsbfsNode& operator=(const UsbfsNode&) = delete;

    UMockdevIoctlBase* Handler() const { return handler_; }
    // Once the testbed has made the node's file.
    void GatePolls(const std::string& nodeFile);
    // URBs still waiting end with -ESHUTDOWN; every later request fails with ENODEV.
    void Disconnect();
    // The board loses power just as the count-th transfer from now (1 = the next) reaches it.
    void PullAtTransfer(unsigned count);
    // How often a program tried to open the node (umockdev connects before the open can fail).
    unsigned OpenAttempts() const;
    void HoldInterface(InterfaceHolder holder);
    InterfaceHolder Holder() const;
    // Whether one of our open files has claimed interface 0.
    bool InterfaceClaimed() const;
    // How often a program unbound the kernel driver without claiming the interface in the same
    // step, leaving it free for any other program to claim first.
    unsigned UnguardedUnbinds() const;

private:
    struct DataUnref {
        void operator()(UMockdevIoctlData* data) const { g_object_unref(data); }
    };
    using DataRef = std::unique_ptr<UMockdevIoctlData, DataUnref>;

    // The URBs of one open file, as usbfs keeps them.
    struct OpenFile {
        std::deque<DataRef> Reapable;
        std::vector<DataRef> Waiting; // the device has not answered; ended by DISCARDURB
    };

    struct Reply {
        long Result;
        int Error;
    };

    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static void OnOpened(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static void OnClosed(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);

    Reply Serve(UMockdevIoctlClient* client, bool& vanished);
    Reply Dispatch(UMockdevIoctlClient* client, unsigned long request, bool& vanished);
    Reply Submit(UMockdevIoctlData* arg, OpenFile& file, bool& vanished);
    Reply Reap(UMockdevIoctlData* arg, OpenFile& file);
    Reply Discard(UMockdevIoctlData* arg, OpenFile& file);
    Reply Capabilities(UMockdevIoctlData* arg);
    Reply DeviceRequest() const;
    Reply ClaimInterface(UMockdevIoctlClient* client);
    Reply ReleaseInterface(UMockdevIoctlClient* client);
    const char* DriverName() const;
    Reply DriverOf(UMockdevIoctlData* arg) const;
    Reply DriverRequest(UMockdevIoctlData* arg);
    Reply DisconnectAndClaim(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void UnbindDriver();
    sim::ControlResult RunOnBoard(const sim::SetupPacket& setup, std::span<std::uint8_t> data);
    void DisconnectLocked();
    void UpdateGate();

    std::shared_ptr<BoardOnBus> board_;
    GoneCallback gone_;
    UMockdevIoctlBase* handler_;

    mutable std::mutex mutex_;
    std::map<UMockdevIoctlClient*, OpenFile> files_;
    std::unique_ptr<PollGate> gate_;
    std::optional<unsigned> transfersBeforePull_;
    bool disconnected_ = false;
    unsigned openAttempts_ = 0;
    InterfaceHolder holder_ = InterfaceHolder::Nobody;
    bool driverUnbound_ = false; // a program unbound the kernel driver, which may come back
    unsigned unguardedUnbinds_ = 0;
    UMockdevIoctlClient* claimedBy_ = nullptr;
};

} // namespace usbfs
