// SPDX-License-Identifier: MIT
#include "UsbipServer.h"

#include "SocketIo.h"
#include "UrbSession.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace usbip {

namespace {

[[noreturn]] void ThrowErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

sim::ControlResult GetDescriptor(ExportedDevice& device, std::uint8_t type, std::vector<std::uint8_t>& out)
{
    const sim::SetupPacket setup{USB_DIR_IN, USB_REQ_GET_DESCRIPTOR, static_cast<std::uint16_t>(type << 8), 0,
                                 static_cast<std::uint16_t>(out.size())};
    const sim::ControlResult result = device.Control(setup, out);
    out.resize(result.Transferred);
    return result;
}

// The device and first configuration descriptors, as the host reads them.
bool ReadSummary(ExportedDevice& device, DeviceSummary& summary)
{
    std::vector<std::uint8_t> deviceDescriptor(USB_DT_DEVICE_LENGTH);
    std::vector<std::uint8_t> configuration(USB_DT_CONFIGURATION_LENGTH);
    if (GetDescriptor(device, USB_DT_DEVICE, deviceDescriptor).Status != sim::TransferStatus::Ok ||
        GetDescriptor(device, USB_DT_CONFIGURATION, configuration).Status != sim::TransferStatus::Ok ||
        configuration.size() < USB_DT_CONFIGURATION_LENGTH)
        return false;
    configuration.resize(static_cast<std::size_t>(configuration[2] | configuration[3] << 8));
    if (GetDescriptor(device, USB_DT_CONFIGURATION, configuration).Status != sim::TransferStatus::Ok)
        return false;
    return Describe(deviceDescriptor, configuration, summary);
}

} // namespace

Server::Server(std::uint16_t port, Limits limits) : limits_(limits)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        ThrowErrno("socket");
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int wake[2];
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(listener_);
        throw std::system_error(error, std::generic_category(), "listening on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

Server::~Server()
{
    const char stop = 0;
    (void)!::write(wakeWrite_, &stop, 1);
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (Connection& each : connections_)
            ::shutdown(each.Socket, SHUT_RDWR);
    }
    for (Connection& each : connections_) {
        each.Thread.join();
        ::close(each.Socket);
    }
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void Server::AcceptLoop()
{
    for (;;) {
        pollfd watched[] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return;
        if (watched[1].revents != 0)
            return;
        if (watched[0].revents == 0)
            continue;
        // The edge of the acceptor: a connection that cannot be set up is lost alone.
        try {
            Accept();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "usbip: a connection could not be accepted: %s\n", error.what());
        }
    }
}

// A connection beyond the limit, or one no thread can be had for, is closed at once.
void Server::Accept()
{
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return;
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::lock_guard lock(mutex_);
    ReapFinished();
    if (connections_.size() >= limits_.Connections) {
        ::close(socket);
        return;
    }
    Connection& connection = connections_.emplace_back();
    connection.Socket = socket;
    try {
        connection.Thread = std::thread([this, &connection] { Serve(connection); });
    } catch (const std::system_error&) {
        connections_.pop_back();
        ::close(socket);
    }
}

void Server::ReapFinished()
{
    for (auto each = connections_.begin(); each != connections_.end();) {
        if (!each->Finished) {
            ++each;
            continue;
        }
        each->Thread.join();
        ::close(each->Socket);
        each = connections_.erase(each);
    }
}

// The edge of a connection's thread: whatever escapes ends this connection only.
void Server::Serve(Connection& connection)
{
    try {
        std::array<std::uint8_t, kOpHeaderSize> bytes{};
        if (ReadMessage(connection.Socket, bytes, FirstByte::WithinLimit, limits_.MessageTime)) {
            const OpHeader request = DecodeOpHeader(bytes);
            if (request.Code == kOpRequestDeviceList)
                ListDevices(connection.Socket);
            else if (request.Code == kOpRequestImport)
                Import(connection);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "usbip: a connection ended on an error: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "usbip: a connection ended on an error\n");
    }
    ::shutdown(connection.Socket, SHUT_RDWR);
    connection.Finished = true;
}

void Server::ListDevices(int socket)
{
    std::vector<std::uint8_t> reply;
    {
        std::lock_guard lock(mutex_);
        const auto header = Encode(OpHeader{kVersion, kOpReplyDeviceList, 0});
        reply.assign(header.begin(), header.end());
        const auto count = static_cast<std::uint32_t>(exports_.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            reply.push_back(static_cast<std::uint8_t>(count >> shift));
        for (const auto& [busId, exported] : exports_) {
            const auto device = Encode(exported.Summary, true);
            reply.insert(reply.end(), device.begin(), device.end());
        }
    }
    WriteAll(socket, reply);
}

void Server::Import(Connection& connection)
{
    std::array<std::uint8_t, kBusIdSize> busIdBytes{};
    if (!ReadMessage(connection.Socket, busIdBytes, FirstByte::WithinLimit, limits_.MessageTime))
        return;
    const std::string busId = DecodeBusId(busIdBytes);
    std::shared_ptr<ExportedDevice> device;
    std::vector<std::uint8_t> reply;
    {
        std::lock_guard lock(mutex_);
        const auto found = exports_.find(busId);
        const bool available = found != exports_.end() && found->second.Importer == nullptr;
        const auto header = Encode(OpHeader{kVersion, kOpReplyImport, available ? 0u : 1u});
        reply.assign(header.begin(), header.end());
        if (available) {
            found->second.Importer = &connection;
            device = found->second.Device;
            const auto summary = Encode(found->second.Summary, false);
            reply.insert(reply.end(), summary.begin(), summary.end());
        }
    }
    if (!device) {
        WriteAll(connection.Socket, reply);
        return;
    }
    try {
        if (WriteAll(connection.Socket, reply) &&
            ServeUrbs(connection.Socket, *device, limits_.MessageTime) == SessionEnd::DeviceLeft)
            Withdraw(busId);
    } catch (...) {
        EndImport(busId, connection);
        throw;
    }
    EndImport(busId, connection);
}

void Server::EndImport(const std::string& busId, const Connection& connection)
{
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(busId);
    if (found != exports_.end() && found->second.Importer == &connection)
        found->second.Importer = nullptr;
}

std::optional<DeviceSummary> Server::Offer(const std::string& busId, std::shared_ptr<ExportedDevice> device)
{
    Withdraw(busId);
    DeviceSummary summary;
    if (!ReadSummary(*device, summary))
        return std::nullopt;
    summary.BusId = busId;
    summary.Path = "/sys/devices/simulated/" + busId;
    summary.BusNumber = 1;
    std::lock_guard lock(mutex_);
    summary.DeviceNumber = nextDeviceNumber_++;
    exports_[busId] = Export{std::move(device), summary, nullptr};
    return summary;
}

void Server::Withdraw(const std::string& busId)
{
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(busId);
    if (found == exports_.end())
        return;
    if (found->second.Importer != nullptr)
        ::shutdown(found->second.Importer->Socket, SHUT_RDWR);
    exports_.erase(found);
}

bool Server::Offered(const std::string& busId) const
{
    std::lock_guard lock(mutex_);
    return exports_.contains(busId);
}

bool Server::Imported(const std::string& busId) const
{
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(busId);
    return found != exports_.end() && found->second.Importer != nullptr;
}

} // namespace usbip
