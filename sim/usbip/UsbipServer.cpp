// SPDX-License-Identifier: MIT
#include "UsbipServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>
#include <vector>

namespace usbip {

namespace {

bool readExactly(int socket, std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::recv(socket, out.data() + done, out.size() - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int socket, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

[[noreturn]] void throwErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

sim::ControlResult getDescriptor(ExportedDevice& device, std::uint8_t type, std::vector<std::uint8_t>& out)
{
    const sim::SetupPacket setup{USB_DIR_IN, USB_REQ_GET_DESCRIPTOR, static_cast<std::uint16_t>(type << 8), 0,
                                 static_cast<std::uint16_t>(out.size())};
    const sim::ControlResult result = device.control(setup, out);
    out.resize(result.transferred);
    return result;
}

// The device and first configuration descriptors, as the host reads them.
bool readSummary(ExportedDevice& device, DeviceSummary& summary)
{
    std::vector<std::uint8_t> deviceDescriptor(USB_DT_DEVICE_LENGTH);
    std::vector<std::uint8_t> configuration(USB_DT_CONFIGURATION_LENGTH);
    if (getDescriptor(device, USB_DT_DEVICE, deviceDescriptor).status != sim::TransferStatus::Ok ||
        getDescriptor(device, USB_DT_CONFIGURATION, configuration).status != sim::TransferStatus::Ok ||
        configuration.size() < USB_DT_CONFIGURATION_LENGTH)
        return false;
    configuration.resize(static_cast<std::size_t>(configuration[2] | configuration[3] << 8));
    if (getDescriptor(device, USB_DT_CONFIGURATION, configuration).status != sim::TransferStatus::Ok)
        return false;
    return describe(deviceDescriptor, configuration, summary);
}

std::int32_t urbStatus(sim::TransferStatus status)
{
    switch (status) {
    case sim::TransferStatus::Ok: return 0;
    case sim::TransferStatus::Overflow: return kStatusOverflow;
    default: return kStatusStall;
    }
}

} // namespace

Server::Server(std::uint16_t port)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throwErrno("socket");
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
    acceptor_ = std::thread([this] { acceptLoop(); });
}

Server::~Server()
{
    const char stop = 0;
    (void)!::write(wakeWrite_, &stop, 1);
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (Connection& each : connections_)
            ::shutdown(each.socket, SHUT_RDWR);
    }
    for (Connection& each : connections_) {
        each.thread.join();
        ::close(each.socket);
    }
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void Server::acceptLoop()
{
    for (;;) {
        pollfd watched[] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return;
        if (watched[1].revents != 0)
            return;
        if (watched[0].revents == 0)
            continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard lock(mutex_);
        reapFinished();
        Connection& connection = connections_.emplace_back();
        connection.socket = socket;
        connection.thread = std::thread([this, &connection] { serve(connection); });
    }
}

void Server::reapFinished()
{
    for (auto each = connections_.begin(); each != connections_.end();) {
        if (!each->finished) {
            ++each;
            continue;
        }
        each->thread.join();
        ::close(each->socket);
        each = connections_.erase(each);
    }
}

void Server::serve(Connection& connection)
{
    std::array<std::uint8_t, kOpHeaderSize> bytes{};
    if (readExactly(connection.socket, bytes)) {
        const OpHeader request = decodeOpHeader(bytes);
        if (request.code == kOpRequestDeviceList)
            listDevices(connection.socket);
        else if (request.code == kOpRequestImport)
            import(connection);
    }
    ::shutdown(connection.socket, SHUT_RDWR);
    connection.finished = true;
}

void Server::listDevices(int socket)
{
    std::vector<std::uint8_t> reply;
    {
        std::lock_guard lock(mutex_);
        const auto header = encode(OpHeader{kVersion, kOpReplyDeviceList, 0});
        reply.assign(header.begin(), header.end());
        const auto count = static_cast<std::uint32_t>(exports_.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            reply.push_back(static_cast<std::uint8_t>(count >> shift));
        for (const auto& [busId, exported] : exports_) {
            const auto device = encode(exported.summary, true);
            reply.insert(reply.end(), device.begin(), device.end());
        }
    }
    writeAll(socket, reply);
}

void Server::import(Connection& connection)
{
    std::array<std::uint8_t, kBusIdSize> busIdBytes{};
    if (!readExactly(connection.socket, busIdBytes))
        return;
    const std::string busId = decodeBusId(busIdBytes);
    std::shared_ptr<ExportedDevice> device;
    std::vector<std::uint8_t> reply;
    {
        std::lock_guard lock(mutex_);
        const auto found = exports_.find(busId);
        const bool available = found != exports_.end() && found->second.importer == nullptr;
        const auto header = encode(OpHeader{kVersion, kOpReplyImport, available ? 0u : 1u});
        reply.assign(header.begin(), header.end());
        if (available) {
            found->second.importer = &connection;
            device = found->second.device;
            const auto summary = encode(found->second.summary, false);
            reply.insert(reply.end(), summary.begin(), summary.end());
        }
    }
    if (writeAll(connection.socket, reply) && device)
        forwardUrbs(connection.socket, busId, *device);
    if (device)
        endImport(busId, connection);
}

void Server::forwardUrbs(int socket, const std::string& busId, ExportedDevice& device)
{
    // Transfers the device has not finished: the host sees them pending until it unlinks them.
    std::set<std::uint32_t> pending;
    std::array<std::uint8_t, kUrbHeaderSize> header{};
    std::vector<std::uint8_t> buffer;
    while (readExactly(socket, header)) {
        const UrbCommand command = decodeUrbCommand(header);
        if (command.command == kCmdUnlink) {
            const bool wasPending = pending.erase(command.unlinkSeqnum) != 0;
            if (!writeAll(socket, encodeRetUnlink(command.seqnum, wasPending ? kStatusUnlinked : 0)))
                return;
            continue;
        }
        if (command.command != kCmdSubmit)
            return;
        const bool in = command.direction == kDirectionIn;
        buffer.assign(command.bufferLength, 0);
        std::vector<std::uint8_t> isoDescriptors(command.numberOfPackets * kIsoPacketDescriptorSize);
        if ((!in && !readExactly(socket, buffer)) || !readExactly(socket, isoDescriptors))
            return;
        if (command.endpoint != 0) {
            if (!writeAll(socket, encodeRetSubmit(command.seqnum, kStatusStall, 0)))
                return;
            continue;
        }
        const std::size_t length = std::min<std::size_t>(command.setup.wLength, buffer.size());
        const sim::ControlResult result = device.control(command.setup, std::span(buffer).first(length));
        if (result.status == sim::TransferStatus::NoDevice) {
            withdraw(busId);
            return;
        }
        if (result.status == sim::TransferStatus::Timeout) {
            pending.insert(command.seqnum);
            continue;
        }
        const auto actual = static_cast<std::uint32_t>(result.transferred);
        if (!writeAll(socket, encodeRetSubmit(command.seqnum, urbStatus(result.status), actual)) ||
            (in && !writeAll(socket, std::span(buffer).first(actual))))
            return;
    }
}

void Server::endImport(const std::string& busId, const Connection& connection)
{
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(busId);
    if (found != exports_.end() && found->second.importer == &connection)
        found->second.importer = nullptr;
}

std::optional<DeviceSummary> Server::offer(const std::string& busId, std::shared_ptr<ExportedDevice> device)
{
    withdraw(busId);
    DeviceSummary summary;
    if (!readSummary(*device, summary))
        return std::nullopt;
    summary.busId = busId;
    summary.path = "/sys/devices/simulated/" + busId;
    summary.busNumber = 1;
    std::lock_guard lock(mutex_);
    summary.deviceNumber = nextDeviceNumber_++;
    exports_[busId] = Export{std::move(device), summary, nullptr};
    return summary;
}

void Server::withdraw(const std::string& busId)
{
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(busId);
    if (found == exports_.end())
        return;
    if (found->second.importer != nullptr)
        ::shutdown(found->second.importer->socket, SHUT_RDWR);
    exports_.erase(found);
}

bool Server::offered(const std::string& busId) const
{
    std::lock_guard lock(mutex_);
    return exports_.contains(busId);
}

bool Server::imported(const std::string& busId) const
{
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(busId);
    return found != exports_.end() && found->second.importer != nullptr;
}

} // namespace usbip
