// SPDX-License-Identifier: MIT
#include "UrbSession.h"

#include "SocketIo.h"
#include "UsbipWire.h"

#include <cstdio>
#include <exception>
#include <set>
#include <vector>

namespace usbip {

namespace {

std::int32_t urbStatus(sim::TransferStatus status)
{
    switch (status) {
    case sim::TransferStatus::Ok: return 0;
    case sim::TransferStatus::Overflow: return kStatusOverflow;
    default: return kStatusStall;
    }
}

// The device's answer; what it throws fails this one transfer only.
sim::ControlResult controlTransfer(ExportedDevice& device, const sim::SetupPacket& setup, std::span<std::uint8_t> data,
                                   bool& failed)
{
    try {
        return device.control(setup, data);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "usbip: a control transfer failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "usbip: a control transfer failed\n");
    }
    failed = true;
    return {sim::TransferStatus::Stall, 0};
}

class Session {
public:
    Session(int socket, ExportedDevice& device, std::chrono::milliseconds messageTime)
        : socket_(socket), device_(device), messageTime_(messageTime)
    {
    }

    SessionEnd run()
    {
        std::array<std::uint8_t, kUrbHeaderSize> header{};
        while (readMessage(socket_, header, FirstByte::WaitsForever, messageTime_)) {
            const UrbCommand command = decodeUrbCommand(header);
            if (!wellFramed(command))
                return SessionEnd::Malformed;
            const std::optional<SessionEnd> end = command.command == kCmdUnlink ? unlink(command) : submit(command);
            if (end)
                return *end;
        }
        return SessionEnd::Closed;
    }

private:
    std::optional<SessionEnd> unlink(const UrbCommand& command)
    {
        const bool wasPending = pending_.erase(command.unlinkSeqnum) != 0;
        return reply(encodeRetUnlink(command.seqnum, wasPending ? kStatusUnlinked : 0));
    }

    std::optional<SessionEnd> submit(const UrbCommand& command)
    {
        const bool in = command.direction == kDirectionIn;
        const bool control = command.endpoint == 0;
        buffer_.assign(control ? command.bufferLength : 0, 0);
        const bool taken = control ? (in || readMessage(socket_, buffer_, FirstByte::WithinLimit, messageTime_))
                                   : skipBytes(socket_, outDataBytes(command), messageTime_);
        if (!taken || !skipBytes(socket_, isoDescriptorBytes(command), messageTime_))
            return SessionEnd::Malformed;
        if (!control)
            return reply(encodeRetSubmit(command.seqnum, kStatusStall, 0));
        if (!setupMatchesUrb(command))
            return reply(encodeRetSubmit(command.seqnum, kStatusInvalid, 0));

        bool failed = false;
        const sim::ControlResult result = controlTransfer(device_, command.setup, buffer_, failed);
        if (failed)
            return reply(encodeRetSubmit(command.seqnum, kStatusProtocol, 0));
        if (result.status == sim::TransferStatus::NoDevice)
            return SessionEnd::DeviceLeft;
        if (result.status == sim::TransferStatus::Timeout) {
            pending_.insert(command.seqnum);
            return std::nullopt;
        }
        const auto actual = static_cast<std::uint32_t>(std::min(result.transferred, buffer_.size()));
        if (const auto end = reply(encodeRetSubmit(command.seqnum, urbStatus(result.status), actual)))
            return end;
        if (in && !writeAll(socket_, std::span(buffer_).first(actual)))
            return SessionEnd::Closed;
        return std::nullopt;
    }

    std::optional<SessionEnd> reply(std::span<const std::uint8_t> bytes)
    {
        if (!writeAll(socket_, bytes))
            return SessionEnd::Closed;
        return std::nullopt;
    }

    int socket_;
    ExportedDevice& device_;
    std::chrono::milliseconds messageTime_;
    // Transfers the device has not finished: the host sees them pending until it unlinks them.
    std::set<std::uint32_t> pending_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace

SessionEnd serveUrbs(int socket, ExportedDevice& device, std::chrono::milliseconds messageTime)
{
    return Session(socket, device, messageTime).run();
}

} // namespace usbip
