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

    UMockdevIoctlBase* handler() const { return handler_; }
    // Once the testbed has made the node's file.
    void gatePolls(const std::string& nodeFile);
    // URBs still waiting end with -ESHUTDOWN; every later request fails with ENODEV.
    void disconnect();
    // The board loses power just as the count-th transfer from now (1 = the next) reaches it.
    void pullAtTransfer(unsigned count);
    // How often a program tried to open the node (umockdev connects before the open can fail).
    unsigned openAttempts() const;
    void holdInterface(InterfaceHolder holder);
    InterfaceHolder holder() const;
    // Whether one of our open files has claimed interface 0.
    bool interfaceClaimed() const;
    // How often a program unbound the kernel driver without claiming the interface in the same
    // step, leaving it free for any other program to claim first.
    unsigned unguardedUnbinds() const;

private:
    struct DataUnref {
        void operator()(UMockdevIoctlData* data) const { g_object_unref(data); }
    };
    using DataRef = std::unique_ptr<UMockdevIoctlData, DataUnref>;

    // The URBs of one open file, as usbfs keeps them.
    struct OpenFile {
        std::deque<DataRef> reapable;
        std::vector<DataRef> waiting; // the device has not answered; ended by DISCARDURB
    };

    struct Reply {
        long result;
        int error;
    };

    static gboolean onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static void onOpened(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static void onClosed(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);

    Reply serve(UMockdevIoctlClient* client, bool& vanished);
    Reply dispatch(UMockdevIoctlClient* client, unsigned long request, bool& vanished);
    Reply submit(UMockdevIoctlData* arg, OpenFile& file, bool& vanished);
    Reply reap(UMockdevIoctlData* arg, OpenFile& file);
    Reply discard(UMockdevIoctlData* arg, OpenFile& file);
    Reply capabilities(UMockdevIoctlData* arg);
    Reply deviceRequest() const;
    Reply claimInterface(UMockdevIoctlClient* client);
    Reply releaseInterface(UMockdevIoctlClient* client);
    const char* driverName() const;
    Reply driverOf(UMockdevIoctlData* arg) const;
    Reply driverRequest(UMockdevIoctlData* arg);
    Reply disconnectAndClaim(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void unbindDriver();
    sim::ControlResult runOnBoard(const sim::SetupPacket& setup, std::span<std::uint8_t> data);
    void disconnectLocked();
    void updateGate();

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
