// SPDX-License-Identifier: MIT
#include "UsbipTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace usbip::client {

namespace {

constexpr long kReceiveLimit = 5'000'000;

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::uint32_t get32(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return std::uint32_t{in[at]} << 24 | std::uint32_t{in[at + 1]} << 16 | std::uint32_t{in[at + 2]} << 8 | in[at + 3];
}

std::uint16_t get16(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return static_cast<std::uint16_t>(in[at] << 8 | in[at + 1]);
}

Client::Client(std::uint16_t port, const char* address)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &server.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    setReceiveLimit(kReceiveLimit);
}

Client::~Client()
{
    ::close(fd_);
}

void Client::setReceiveLimit(long microseconds)
{
    const timeval limit{microseconds / 1'000'000, microseconds % 1'000'000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

void Client::send(const std::vector<std::uint8_t>& bytes)
{
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

std::vector<std::uint8_t> Client::receive(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    const ssize_t got = ::recv(fd_, bytes.data(), size, MSG_WAITALL);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

bool Client::quiet()
{
    setReceiveLimit(200'000);
    std::uint8_t byte = 0;
    const bool nothing = ::recv(fd_, &byte, 1, 0) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    setReceiveLimit(kReceiveLimit);
    return nothing;
}

std::uint32_t Client::import(const std::string& busId)
{
    std::vector<std::uint8_t> request = {0x01, 0x11, 0x80, 0x03, 0, 0, 0, 0};
    request.resize(8 + 32);
    std::copy(busId.begin(), busId.end(), request.begin() + 8);
    send(request);
    const auto header = receive(8);
    if (header.size() != 8)
        return 0xFFFFFFFF;
    const std::uint32_t status = get32(header, 4);
    if (status == 0)
        device = receive(312);
    return status;
}

void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte)
        out[at + static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(value >> (24 - 8 * byte));
}

std::vector<std::uint8_t> submitHeader(std::uint32_t seqnum, std::uint32_t endpoint, const sim::SetupPacket& setup)
{
    std::vector<std::uint8_t> command;
    for (std::uint32_t field :
         {1u, seqnum, 0x00010002u, setup.isIn() ? 1u : 0u, endpoint, 0u, std::uint32_t{setup.wLength}, 0u, 0u, 0u})
        put32(command, field);
    command.insert(command.end(),
                   {setup.bmRequestType, setup.bRequest, static_cast<std::uint8_t>(setup.wValue),
                    static_cast<std::uint8_t>(setup.wValue >> 8), static_cast<std::uint8_t>(setup.wIndex),
                    static_cast<std::uint8_t>(setup.wIndex >> 8), static_cast<std::uint8_t>(setup.wLength),
                    static_cast<std::uint8_t>(setup.wLength >> 8)});
    return command;
}

void Client::submit(std::uint32_t seqnum, std::uint32_t endpoint, const sim::SetupPacket& setup,
                    const std::vector<std::uint8_t>& out)
{
    std::vector<std::uint8_t> command = submitHeader(seqnum, endpoint, setup);
    command.insert(command.end(), out.begin(), out.end());
    send(command);
}

void Client::unlink(std::uint32_t seqnum, std::uint32_t victim)
{
    std::vector<std::uint8_t> command;
    for (std::uint32_t field : {2u, seqnum, 0x00010002u, 0u, 0u, victim})
        put32(command, field);
    command.resize(48);
    send(command);
}

Reply receiveReply(Client& client, bool in)
{
    const auto header = client.receive(48);
    if (header.size() != 48)
        return {};
    Reply reply{
        get32(header, 0), get32(header, 4), static_cast<std::int32_t>(get32(header, 20)), get32(header, 24), {}};
    if (reply.command == 3 && in && reply.actualLength > 0)
        reply.data = client.receive(reply.actualLength);
    return reply;
}

} // namespace usbip::client
