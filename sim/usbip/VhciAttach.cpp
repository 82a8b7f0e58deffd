// SPDX-License-Identifier: MIT
#include "VhciAttach.h"

#include "UsbipWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace usbip {

namespace {

// Only the first controller has the attach file; it serves all of them.
constexpr const char* kAttachFile = "/sys/devices/platform/vhci_hcd.0/attach";
constexpr const char* kPortCountFile = "/sys/devices/platform/vhci_hcd.0/nports";
constexpr const char* kControllerPrefix = "vhci_hcd.";
// Where busnum, devnum and speed stand in an import reply's device (after path and busid).
constexpr std::size_t kNumbersOffset = 256 + kBusIdSize;
// 256 + 32 bytes of strings, three 32-bit numbers, three 16-bit ones and six single bytes: 288 +
// 12 + 6 + 6 = 312.
constexpr std::size_t kImportedDeviceSize = 312;

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

bool Exchange(int fd, const std::vector<std::uint8_t>& request, std::span<std::uint8_t> reply)
{
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return false;
    return ::recv(fd, reply.data(), reply.size(), MSG_WAITALL) == static_cast<ssize_t>(reply.size());
}

// The high-speed ports of one controller, from the kernel's count of all ports (both speeds of
// every controller) and the number of controllers: vhci-hcd shows no count of its own for it.
std::optional<unsigned> HighSpeedPortsPerController()
{
    unsigned ports = 0;
    std::ifstream(kPortCountFile) >> ports;
    std::error_code error;
    unsigned controllers = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/platform", error))
        controllers += entry.path().filename().string().starts_with(kControllerPrefix) ? 1 : 0;
    if (ports == 0 || controllers == 0 || ports % (2 * controllers) != 0)
        return std::nullopt;
    return ports / (2 * controllers);
}

} // namespace

unsigned VhciPortNumber(unsigned highSpeedIndex, unsigned portsPerController)
{
    return highSpeedIndex / portsPerController * 2 * portsPerController + highSpeedIndex % portsPerController;
}

std::optional<std::string> AttachToVhci(std::uint16_t serverPort, const std::string& busId, unsigned highSpeedIndex)
{
    const std::optional<unsigned> perController = HighSpeedPortsPerController();
    if (!perController)
        return std::string("cannot tell vhci-hcd's ports per controller (") + kPortCountFile + ")";
    const unsigned vhciPort = VhciPortNumber(highSpeedIndex, *perController);

    const Socket connection;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(serverPort);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connection.Fd() < 0 || ::connect(connection.Fd(), reinterpret_cast<sockaddr*>(&server), sizeof server) != 0)
        return std::string("cannot reach the USB/IP server: ") + std::strerror(errno);

    const auto header = Encode(OpHeader{kVersion, kOpRequestImport, 0});
    std::vector<std::uint8_t> request(header.begin(), header.end());
    request.resize(kOpHeaderSize + kBusIdSize);
    std::copy_n(busId.begin(), std::min(busId.size(), kBusIdSize - 1), request.begin() + kOpHeaderSize);
    std::array<std::uint8_t, kOpHeaderSize> replyHeader{};
    if (!Exchange(connection.Fd(), request, replyHeader) || DecodeOpHeader(replyHeader).Status != 0)
        return "the server did not export " + busId;
    std::array<std::uint8_t, kImportedDeviceSize> device{};
    if (::recv(connection.Fd(), device.data(), device.size(), MSG_WAITALL) != static_cast<ssize_t>(device.size()))
        return "the server's import reply was cut short";

    const std::uint32_t busNumber = BigEndian32(&device[kNumbersOffset]);
    const std::uint32_t deviceNumber = BigEndian32(&device[kNumbersOffset + 4]);
    const std::uint32_t speed = BigEndian32(&device[kNumbersOffset + 8]);
    // The kernel takes its own reference to the socket; ours may close afterwards.
    std::ofstream attach(kAttachFile);
    attach << vhciPort << ' ' << connection.Fd() << ' ' << (busNumber << 16 | deviceNumber) << ' ' << speed
           << std::flush;
    if (!attach)
        return std::string("vhci-hcd refused the device at port ") + std::to_string(vhciPort) + " (" + kAttachFile +
               ")";
    return std::nullopt;
}

} // namespace usbip
