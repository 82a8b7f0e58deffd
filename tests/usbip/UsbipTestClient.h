// SPDX-License-Identifier: MIT
// A USB/IP client for tests, written from the kernel's Documentation/usb/usbip_protocol.rst
// (offsets as the documentation gives them, not from the server's encoder).
#pragma once

#include "UsbTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace usbip::client {

std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at);
std::uint16_t Get16(const std::vector<std::uint8_t>& in, std::size_t at);
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value);

// Offsets of a CMD_SUBMIT header's fields.
inline constexpr std::size_t kCommandAt = 0;
inline constexpr std::size_t kDirectionAt = 12;
inline constexpr std::size_t kEndpointAt = 16;
inline constexpr std::size_t kBufferLengthAt = 24;
inline constexpr std::size_t kPacketsAt = 32;

// The 48 bytes of a CMD_SUBMIT for a transfer of `setup`'s wLength bytes.
std::vector<std::uint8_t> SubmitHeader(std::uint32_t seqnum, std::uint32_t endpoint, const sim::SetupPacket& setup);

class Client {
public:
    explicit Client(std::uint16_t port, const char* address = "127.0.0.1");
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return connected_; }
    void Send(const std::vector<std::uint8_t>& bytes);
    // Exactly `size` bytes, or what came before the server closed the connection (5 s at most).
    std::vector<std::uint8_t> Receive(std::size_t size);
    // True when nothing arrives within 200 ms.
    bool Quiet();

    // OP_REQ_IMPORT; returns the reply's status, and keeps the device it describes.
    std::uint32_t Import(const std::string& busId);
    void Submit(std::uint32_t seqnum, std::uint32_t endpoint, const sim::SetupPacket& setup,
                const std::vector<std::uint8_t>& out = {});
    void Unlink(std::uint32_t seqnum, std::uint32_t victim);

    std::vector<std::uint8_t> Device;

private:
    void SetReceiveLimit(long microseconds);

    int fd_ = -1;
    bool connected_ = false;
};

struct Reply {
    std::uint32_t Command = 0;
    std::uint32_t Seqnum = 0;
    std::int32_t Status = 0;
    std::uint32_t ActualLength = 0;
    std::vector<std::uint8_t> Data;
};

// A RET_SUBMIT (with its data, for an IN transfer) or RET_UNLINK; all zero when none came.
Reply ReceiveReply(Client& client, bool in);

} // namespace usbip::client
