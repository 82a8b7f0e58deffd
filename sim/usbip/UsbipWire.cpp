// SPDX-License-Identifier: MIT
#include "UsbipWire.h"

#include <algorithm>

namespace usbip {

namespace {

constexpr std::size_t kPathSize = 256;
constexpr std::size_t kSetupOffset = 40;

class Writer {
public:
    explicit Writer(std::span<std::uint8_t> out) : out_(out) {}
    void u8(std::uint8_t value) { out_[at_++] = value; }
    void u16(std::uint16_t value)
    {
        u8(static_cast<std::uint8_t>(value >> 8));
        u8(static_cast<std::uint8_t>(value));
    }
    void u32(std::uint32_t value)
    {
        u16(static_cast<std::uint16_t>(value >> 16));
        u16(static_cast<std::uint16_t>(value));
    }
    // A zero-terminated string in a field of `size` bytes (cut to fit).
    void text(const std::string& value, std::size_t size)
    {
        const std::size_t length = std::min(value.size(), size - 1);
        std::copy_n(value.begin(), length, out_.begin() + static_cast<std::ptrdiff_t>(at_));
        at_ += size;
    }

private:
    std::span<std::uint8_t> out_;
    std::size_t at_ = 0;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
    std::uint8_t u8() { return in_[at_++]; }
    std::uint16_t u16()
    {
        const std::uint16_t high = u8();
        return static_cast<std::uint16_t>(high << 8 | u8());
    }
    std::uint32_t u32()
    {
        const std::uint32_t high = u16();
        return high << 16 | u16();
    }

private:
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
};

std::uint16_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::array<std::uint8_t, kOpHeaderSize> encode(const OpHeader& header)
{
    std::array<std::uint8_t, kOpHeaderSize> bytes{};
    Writer out(bytes);
    out.u16(header.version);
    out.u16(header.code);
    out.u32(header.status);
    return bytes;
}

OpHeader decodeOpHeader(std::span<const std::uint8_t, kOpHeaderSize> bytes)
{
    Reader in(bytes);
    OpHeader header;
    header.version = in.u16();
    header.code = in.u16();
    header.status = in.u32();
    return header;
}

std::vector<std::uint8_t> encode(const DeviceSummary& device, bool withInterfaces)
{
    constexpr std::size_t kDeviceSize = kPathSize + kBusIdSize + 3 * 4 + 3 * 2 + 6;
    std::vector<std::uint8_t> bytes(kDeviceSize + (withInterfaces ? 4 * device.interfaces.size() : 0));
    Writer out(bytes);
    out.text(device.path, kPathSize);
    out.text(device.busId, kBusIdSize);
    out.u32(device.busNumber);
    out.u32(device.deviceNumber);
    out.u32(device.speed);
    out.u16(device.vendorId);
    out.u16(device.productId);
    out.u16(device.bcdDevice);
    out.u8(device.deviceClass);
    out.u8(device.deviceSubClass);
    out.u8(device.deviceProtocol);
    out.u8(device.configurationValue);
    out.u8(device.numConfigurations);
    out.u8(static_cast<std::uint8_t>(device.interfaces.size()));
    if (withInterfaces)
        for (const auto& [interfaceClass, subClass, protocol] : device.interfaces) {
            out.u8(interfaceClass);
            out.u8(subClass);
            out.u8(protocol);
            out.u8(0);
        }
    return bytes;
}

std::string decodeBusId(std::span<const std::uint8_t, kBusIdSize> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return {bytes.begin(), end};
}

UrbCommand decodeUrbCommand(std::span<const std::uint8_t, kUrbHeaderSize> bytes)
{
    Reader in(bytes);
    UrbCommand command;
    command.command = in.u32();
    command.seqnum = in.u32();
    command.devid = in.u32();
    command.direction = in.u32();
    command.endpoint = in.u32();
    if (command.command == kCmdUnlink) {
        command.unlinkSeqnum = in.u32();
        return command;
    }
    command.transferFlags = in.u32();
    command.bufferLength = in.u32();
    command.startFrame = in.u32();
    command.numberOfPackets = in.u32();
    command.interval = in.u32();
    // The setup packet travels as the bytes on the bus, little-endian fields.
    command.setup.bmRequestType = bytes[kSetupOffset];
    command.setup.bRequest = bytes[kSetupOffset + 1];
    command.setup.wValue = littleEndian16(bytes, kSetupOffset + 2);
    command.setup.wIndex = littleEndian16(bytes, kSetupOffset + 4);
    command.setup.wLength = littleEndian16(bytes, kSetupOffset + 6);
    return command;
}

bool wellFramed(const UrbCommand& command)
{
    if ((command.command != kCmdSubmit && command.command != kCmdUnlink) || command.direction > kDirectionIn ||
        command.endpoint > kLastEndpoint)
        return false;
    if (command.command == kCmdUnlink)
        return true;
    const std::uint32_t bufferLimit = command.endpoint == 0 ? kMaxControlBuffer : kMaxOtherBuffer;
    return command.bufferLength <= bufferLimit &&
           (command.numberOfPackets == kNotIsochronous || command.numberOfPackets <= kMaxIsoPackets);
}

std::size_t outDataBytes(const UrbCommand& command)
{
    return command.direction == kDirectionIn ? 0 : command.bufferLength;
}

std::size_t isoDescriptorBytes(const UrbCommand& command)
{
    return command.numberOfPackets == kNotIsochronous ? 0 : command.numberOfPackets * kIsoPacketDescriptorSize;
}

bool setupMatchesUrb(const UrbCommand& command)
{
    const bool in = command.direction == kDirectionIn;
    return command.setup.wLength == command.bufferLength && (command.setup.wLength == 0 || command.setup.isIn() == in);
}

std::array<std::uint8_t, kUrbHeaderSize> encodeRetSubmit(std::uint32_t seqnum, std::int32_t status,
                                                         std::uint32_t actualLength)
{
    std::array<std::uint8_t, kUrbHeaderSize> bytes{};
    Writer out(bytes);
    out.u32(kRetSubmit);
    out.u32(seqnum);
    out.u32(0); // devid, direction and endpoint are zero in replies
    out.u32(0);
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(status));
    out.u32(actualLength);
    return bytes;
}

std::array<std::uint8_t, kUrbHeaderSize> encodeRetUnlink(std::uint32_t seqnum, std::int32_t status)
{
    std::array<std::uint8_t, kUrbHeaderSize> bytes{};
    Writer out(bytes);
    out.u32(kRetUnlink);
    out.u32(seqnum);
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(status));
    return bytes;
}

bool describe(std::span<const std::uint8_t> device, std::span<const std::uint8_t> configuration, DeviceSummary& summary)
{
    if (device.size() < USB_DT_DEVICE_LENGTH || device[1] != USB_DT_DEVICE ||
        configuration.size() < USB_DT_CONFIGURATION_LENGTH || configuration[1] != USB_DT_CONFIGURATION)
        return false;
    summary.deviceClass = device[4];
    summary.deviceSubClass = device[5];
    summary.deviceProtocol = device[6];
    summary.vendorId = littleEndian16(device, 8);
    summary.productId = littleEndian16(device, 10);
    summary.bcdDevice = littleEndian16(device, 12);
    summary.numConfigurations = device[17];
    summary.configurationValue = configuration[5];
    summary.interfaces.clear();
    // Each interface counts once, at its first alternate setting.
    for (std::size_t at = 0; at + 1 < configuration.size() && configuration[at] >= 2; at += configuration[at])
        if (configuration[at + 1] == USB_DT_INTERFACE && at + USB_DT_INTERFACE_LENGTH <= configuration.size() &&
            configuration[at + 3] == 0)
            summary.interfaces.push_back({configuration[at + 5], configuration[at + 6], configuration[at + 7]});
    return true;
}

} // namespace usbip
