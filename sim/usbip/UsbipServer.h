// SPDX-License-Identifier: MIT
// A USB/IP server for simulated devices: the Linux kernel's vhci-hcd (through `usbip attach`)
// imports them and its USB core, drivers and usbfs then talk to them as to devices on a port.
//
// It serves control transfers on endpoint 0 and refuses transfers on any other endpoint with a
// stall. vhci-hcd serves SET_ADDRESS itself; every other request goes to the device. A transfer
// the device does not finish (TransferStatus::Timeout) stays pending, as a device that NAKs,
// until the host unlinks it. A device that leaves the bus (TransferStatus::NoDevice, or
// Withdraw()) ends its import: the kernel sees it unplugged. The server listens on the loopback
// address only.
//
// Nothing a client sends takes the server down: every field is checked before it is acted on
// (UrbSession.h), every thread catches what escapes at its edge and ends only its own
// connection, connections beyond Limits::Connections are closed at once, and one that owes a
// message (its first request, or the rest of one begun) gets Limits::MessageTime for it. An
// imported device at rest between URBs may stay idle without end, as a device on a port does.
#pragma once

#include "UsbTypes.h"
#include "UsbipWire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace usbip {

// A device the server exports. Its calls come from the server's threads, one at a time per
// device.
class ExportedDevice {
public:
    virtual ~ExportedDevice() = default;
    // One control transfer on endpoint 0; `data` holds wLength bytes (read into or sent from).
    virtual sim::ControlResult Control(const sim::SetupPacket& setup, std::span<std::uint8_t> data) = 0;
};

class Server {
public:
    struct Limits {
        std::size_t Connections = 64;
        std::chrono::milliseconds MessageTime{10'000};
    };

    // Listens on 127.0.0.1:`port` (0: any free port); throws std::system_error when it cannot.
    explicit Server(std::uint16_t port) : Server(port, Limits{}) {}
    Server(std::uint16_t port, Limits limits);
    // Ends every import.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t Port() const { return port_; }

    // Lists the device at `busId` ("1-1", ...) with the identity its descriptors give, read
    // through it now, as a host would; replaces (and unplugs) what was offered there. Returns
    // what it lists, or nothing (and offers nothing) when the descriptors cannot be read.
    std::optional<DeviceSummary> Offer(const std::string& busId, std::shared_ptr<ExportedDevice> device);
    // Takes the device off the list; an import of it ends as an unplug would.
    void Withdraw(const std::string& busId);
    bool Offered(const std::string& busId) const;
    bool Imported(const std::string& busId) const;

private:
    struct Connection {
        int Socket = -1;
        std::atomic<bool> Finished{false};
        std::thread Thread;
    };
    struct Export {
        std::shared_ptr<ExportedDevice> Device;
        DeviceSummary Summary;
        Connection* Importer = nullptr;
    };

    void AcceptLoop();
    void Serve(Connection& connection);
    void ListDevices(int socket);
    void Import(Connection& connection);
    void Accept();
    void EndImport(const std::string& busId, const Connection& connection);
    void ReapFinished();

    Limits limits_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    std::uint32_t nextDeviceNumber_ = 2;
    mutable std::mutex mutex_;
    std::map<std::string, Export> exports_;
    std::list<Connection> connections_;
    std::thread acceptor_;
};

} // namespace usbip
