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

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return std::uint32_t{in[at]} << 24 | std::uint32_t{in[at + 1]} << 16 | std::uint32_t{in[at + 2]} << 8 | in[at + 3];
}

std::uint16_t Get16(const std::vector<std::uint8_t>& in, std::size_t at)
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
    SetReceiveLimit(kReceiveLimit);
}

Client::~Client()
{
    ::close(fd_);
}

void Client::SetReceiveLimit(long microseconds)
{
    const timeval limit{microseconds / 1'000'000, microseconds % 1'000'000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

void Client::Send(const std::vector<std::uint8_t>& bytes)
{
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

std::vector<std::uint8_t> Client::Receive(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    const ssize_t got = ::recv(fd_, bytes.data(), size, MSG_WAITALL);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

bool Client::Quiet()
{
    SetReceiveLimit(200'000);
    std::uint8_t byte = 0;
    const bool nothing = ::recv(fd_, &byte, 1, 0) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    SetReceiveLimit(kReceiveLimit);
    return nothing;
}

std::uint32_t Client::Import(const std::string& busId)
{
    std::vector<std::uint8_t> request = {0x01, 0x11, 0x80, 0x03, 0, 0, 0, 0};
    request.resize(8 + 32);
    std::copy(busId.begin(), busId.end(), request.begin() + 8);
    Send(request);
    const auto header = Receive(8);
    if (header.size() != 8)
        return 0xFFFFFFFF;
    const std::uint32_t status = Get32(header, 4);
    if (status == 0)
        Device = Receive(312);
    return status;
}

void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte)
        out[at + static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(value >> (24 - 8 * byte));
}

std::vector<std::uint8_t> SubmitHeader(std::uint32_t seqnum, std::uint32_t endpoint, const sim::SetupPacket& setup)
{
    std::vector<std::uint8_t> command;
    for (std::uint32_t field :
         {1u, seqnum, 0x00010002u, setup.IsIn() ? 1u : 0u, endpoint, 0u, std::uint32_t{setup.wLength}, 0u, 0u, 0u})
        Put32(command, field);
    command.insert(command.end(),
                   {setup.bmRequestType, setup.bRequest, static_cast<std::uint8_t>(setup.wValue),
                    static_cast<std::uint8_t>(setup.wValue >> 8), static_cast<std::uint8_t>(setup.wIndex),
                    static_cast<std::uint8_t>(setup.wIndex >> 8), static_cast<std::uint8_t>(setup.wLength),
                    static_cast<std::uint8_t>(setup.wLength >> 8)});
    return command;
}

void Client::Submit(std::uint32_t seqnum, std::uint32_t endpoint, const sim::SetupPacket& setup,
                    const std::vector<std::uint8_t>& out)
{
    std::vector<std::uint8_t> command = SubmitHeader(seqnum, endpoint, setup);
    command.insert(command.end(), out.begin(), out.end());
    Send(command);
}

void Client::Unlink(std::uint32_t seqnum, std::uint32_t victim)
{
    std::vector<std::uint8_t> command;
    for (std::uint32_t field : {2u, seqnum, 0x00010002u, 0u, 0u, victim})
        Put32(command, field);
    command.resize(48);
    Send(command);
}

Reply ReceiveReply(Client& client, bool in)
{
    const auto header = client.Receive(48);
    if (header.size() != 48)
        return {};
    Reply reply{
        Get32(header, 0), Get32(header, 4), static_cast<std::int32_t>(Get32(header, 20)), Get32(header, 24), {}};
    if (reply.Command == 3 && in && reply.ActualLength > 0)
        reply.Data = client.Receive(reply.ActualLength);
    return reply;
}

} // namespace usbip::client
