// SPDX-License-Identifier: MIT
// Gives an emulated usbfs node the poll behaviour of a real one. umockdev backs the node with
// a regular file, which is always writable, so libusb's event loop would spin while a handle
// is open. The node becomes a FIFO kept full instead: it polls writable (POLLOUT, libusb's
// "a URB is ready to reap") only while the gate is open.
#pragma once

#include <string>

namespace usbfs {

class PollGate {
public:
    // Replaces the file at `nodeFile` (a path inside the testbed) with the FIFO, closed.
    explicit PollGate(const std::string& nodeFile);
    ~PollGate();
    PollGate(const PollGate&) = delete;
    PollGate& operator=(const PollGate&) = delete;

    void Open();
    void Close();

private:
    int fifo_ = -1;
    bool open_ = false;
};

} // namespace usbfs
