// SPDX-License-Identifier: MIT
// The fuzz target of the USB/IP server's URB session: the input is what a client sends after an
// import, served against a device whose answers the input's own setup packets choose (every
// transfer status, a throw, any number of bytes). The session must end, never crash, and never
// hand the device a buffer that disagrees with wLength.
#include "UrbSession.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

namespace {

class FuzzedDevice : public usbip::ExportedDevice {
public:
    sim::ControlResult Control(const sim::SetupPacket& setup, std::span<std::uint8_t> data) override
    {
        if (data.size() != setup.wLength)
            __builtin_trap();
        const std::size_t moved = std::min<std::size_t>(data.size(), setup.wValue & 0xFF);
        switch (setup.bRequest % 6) {
        case 0: return {sim::TransferStatus::Ok, moved};
        case 1: return {sim::TransferStatus::Stall, 0};
        case 2: return {sim::TransferStatus::Overflow, moved};
        case 3: return {sim::TransferStatus::Timeout, 0};
        case 4: throw std::runtime_error("the device refused");
        default: return {sim::TransferStatus::NoDevice, 0};
        }
    }
};

// Sends the input and closes the client's sending side, reading and dropping every reply.
void Client(int socket, const std::uint8_t* data, std::size_t size)
{
    std::thread reader([socket] {
        std::array<std::uint8_t, 4096> scratch{};
        while (::recv(socket, scratch.data(), scratch.size(), 0) > 0) {}
    });
    for (std::size_t done = 0; done < size;) {
        const ssize_t sent = ::send(socket, data + done, size - done, MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        done += static_cast<std::size_t>(sent);
    }
    ::shutdown(socket, SHUT_WR);
    reader.join();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    std::thread sender([&] { Client(ends[1], data, size); });
    FuzzedDevice device;
    usbip::ServeUrbs(ends[0], device, std::chrono::milliseconds(100));
    ::shutdown(ends[0], SHUT_RDWR);
    sender.join();
    ::close(ends[0]);
    ::close(ends[1]);
    return 0;
}
