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

std::int32_t UrbStatus(sim::TransferStatus status)
{
    switch (status) {
    case sim::TransferStatus::Ok: return 0;
    case sim::TransferStatus::Overflow: return kStatusOverflow;
    default: return kStatusStall;
    }
}

// The device's answer; what it throws fails this one transfer only.
sim::ControlResult ControlTransfer(ExportedDevice& device, const sim::SetupPacket& setup, std::span<std::uint8_t> data,
                                   bool& failed)
{
    try {
        return device.Control(setup, data);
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

    SessionEnd Run()
    {
        std::array<std::uint8_t, kUrbHeaderSize> header{};
        while (ReadMessage(socket_, header, FirstByte::WaitsForever, messageTime_)) {
            const UrbCommand command = DecodeUrbCommand(header);
            if (!WellFramed(command))
                return SessionEnd::Malformed;
            const std::optional<SessionEnd> end = command.Command == kCmdUnlink ? Unlink(command) : Submit(command);
            if (end)
                return *end;
        }
        return SessionEnd::Closed;
    }

private:
    std::optional<SessionEnd> Unlink(const UrbCommand& command)
    {
        const bool wasPending = pending_.erase(command.UnlinkSeqnum) != 0;
        return Reply(EncodeRetUnlink(command.Seqnum, wasPending ? kStatusUnlinked : 0));
    }

    std::optional<SessionEnd> Submit(const UrbCommand& command)
    {
        const bool in = command.Direction == kDirectionIn;
        const bool control = command.Endpoint == 0;
        buffer_.assign(control ? command.BufferLength : 0, 0);
        const bool taken = control ? (in || ReadMessage(socket_, buffer_, FirstByte::WithinLimit, messageTime_))
                                   : SkipBytes(socket_, OutDataBytes(command), messageTime_);
        if (!taken || !SkipBytes(socket_, IsoDescriptorBytes(command), messageTime_))
            return SessionEnd::Malformed;
        if (!control)
            return Reply(EncodeRetSubmit(command.Seqnum, kStatusStall, 0));
        if (!SetupMatchesUrb(command))
            return Reply(EncodeRetSubmit(command.Seqnum, kStatusInvalid, 0));

        bool failed = false;
        const sim::ControlResult result = ControlTransfer(device_, command.Setup, buffer_, failed);
        if (failed)
            return Reply(EncodeRetSubmit(command.Seqnum, kStatusProtocol, 0));
        if (result.Status == sim::TransferStatus::NoDevice)
            return SessionEnd::DeviceLeft;
        if (result.Status == sim::TransferStatus::Timeout) {
            pending_.insert(command.Seqnum);
            return std::nullopt;
        }
        const auto actual = static_cast<std::uint32_t>(std::min(result.Transferred, buffer_.size()));
        if (const auto end = Reply(EncodeRetSubmit(command.Seqnum, UrbStatus(result.Status), actual)))
            return end;
        if (in && !WriteAll(socket_, std::span(buffer_).first(actual)))
            return SessionEnd::Closed;
        return std::nullopt;
    }

    std::optional<SessionEnd> Reply(std::span<const std::uint8_t> bytes)
    {
        if (!WriteAll(socket_, bytes))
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

SessionEnd ServeUrbs(int socket, ExportedDevice& device, std::chrono::milliseconds messageTime)
{
    return Session(socket, device, messageTime).Run();
}

} // namespace usbip
