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
    void U8(std::uint8_t value) { out_[at_++] = value; }
    void U16(std::uint16_t value)
    {
        U8(static_cast<std::uint8_t>(value >> 8));
        U8(static_cast<std::uint8_t>(value));
    }
    void U32(std::uint32_t value)
    {
        U16(static_cast<std::uint16_t>(value >> 16));
        U16(static_cast<std::uint16_t>(value));
    }
    // A zero-terminated string in a field of `size` bytes (cut to fit).
    void Text(const std::string& value, std::size_t size)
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
    std::uint8_t U8() { return in_[at_++]; }
    std::uint16_t U16()
    {
        const std::uint16_t high = U8();
        return static_cast<std::uint16_t>(high << 8 | U8());
    }
    std::uint32_t U32()
    {
        const std::uint32_t high = U16();
        return high << 16 | U16();
    }

private:
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
};

std::uint16_t LittleEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::array<std::uint8_t, kOpHeaderSize> Encode(const OpHeader& header)
{
    std::array<std::uint8_t, kOpHeaderSize> bytes{};
    Writer out(bytes);
    out.U16(header.Version);
    out.U16(header.Code);
    out.U32(header.Status);
    return bytes;
}

OpHeader DecodeOpHeader(std::span<const std::uint8_t, kOpHeaderSize> bytes)
{
    Reader in(bytes);
    OpHeader header;
    header.Version = in.U16();
    header.Code = in.U16();
    header.Status = in.U32();
    return header;
}

std::vector<std::uint8_t> Encode(const DeviceSummary& device, bool withInterfaces)
{
    constexpr std::size_t kDeviceSize = kPathSize + kBusIdSize + 3 * 4 + 3 * 2 + 6;
    std::vector<std::uint8_t> bytes(kDeviceSize + (withInterfaces ? 4 * device.Interfaces.size() : 0));
    Writer out(bytes);
    out.Text(device.Path, kPathSize);
    out.Text(device.BusId, kBusIdSize);
    out.U32(device.BusNumber);
    out.U32(device.DeviceNumber);
    out.U32(device.Speed);
    out.U16(device.VendorId);
    out.U16(device.ProductId);
    out.U16(device.BcdDevice);
    out.U8(device.DeviceClass);
    out.U8(device.DeviceSubClass);
    out.U8(device.DeviceProtocol);
    out.U8(device.ConfigurationValue);
    out.U8(device.NumConfigurations);
    out.U8(static_cast<std::uint8_t>(device.Interfaces.size()));
    if (withInterfaces)
        for (const auto& [interfaceClass, subClass, protocol] : device.Interfaces) {
            out.U8(interfaceClass);
            out.U8(subClass);
            out.U8(protocol);
            out.U8(0);
        }
    return bytes;
}

std::string DecodeBusId(std::span<const std::uint8_t, kBusIdSize> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return {bytes.begin(), end};
}

UrbCommand DecodeUrbCommand(std::span<const std::uint8_t, kUrbHeaderSize> bytes)
{
    Reader in(bytes);
    UrbCommand command;
    command.Command = in.U32();
    command.Seqnum = in.U32();
    command.Devid = in.U32();
    command.Direction = in.U32();
    command.Endpoint = in.U32();
    if (command.Command == kCmdUnlink) {
        command.UnlinkSeqnum = in.U32();
        return command;
    }
    command.TransferFlags = in.U32();
    command.BufferLength = in.U32();
    command.StartFrame = in.U32();
    command.NumberOfPackets = in.U32();
    command.Interval = in.U32();
    // The setup packet travels as the bytes on the bus, little-endian fields.
    command.Setup.bmRequestType = bytes[kSetupOffset];
    command.Setup.bRequest = bytes[kSetupOffset + 1];
    command.Setup.wValue = LittleEndian16(bytes, kSetupOffset + 2);
    command.Setup.wIndex = LittleEndian16(bytes, kSetupOffset + 4);
    command.Setup.wLength = LittleEndian16(bytes, kSetupOffset + 6);
    return command;
}

bool WellFramed(const UrbCommand& command)
{
    if ((command.Command != kCmdSubmit && command.Command != kCmdUnlink) || command.Direction > kDirectionIn ||
        command.Endpoint > kLastEndpoint)
        return false;
    if (command.Command == kCmdUnlink)
        return true;
    const std::uint32_t bufferLimit = command.Endpoint == 0 ? kMaxControlBuffer : kMaxOtherBuffer;
    return command.BufferLength <= bufferLimit &&
           (command.NumberOfPackets == kNotIsochronous || command.NumberOfPackets <= kMaxIsoPackets);
}

std::size_t OutDataBytes(const UrbCommand& command)
{
    return command.Direction == kDirectionIn ? 0 : command.BufferLength;
}

std::size_t IsoDescriptorBytes(const UrbCommand& command)
{
    return command.NumberOfPackets == kNotIsochronous ? 0 : command.NumberOfPackets * kIsoPacketDescriptorSize;
}

bool SetupMatchesUrb(const UrbCommand& command)
{
    const bool in = command.Direction == kDirectionIn;
    return command.Setup.wLength == command.BufferLength && (command.Setup.wLength == 0 || command.Setup.IsIn() == in);
}

std::array<std::uint8_t, kUrbHeaderSize> EncodeRetSubmit(std::uint32_t seqnum, std::int32_t status,
                                                         std::uint32_t actualLength)
{
    std::array<std::uint8_t, kUrbHeaderSize> bytes{};
    Writer out(bytes);
    out.U32(kRetSubmit);
    out.U32(seqnum);
    out.U32(0); // devid, direction and endpoint are zero in replies
    out.U32(0);
    out.U32(0);
    out.U32(static_cast<std::uint32_t>(status));
    out.U32(actualLength);
    return bytes;
}

std::array<std::uint8_t, kUrbHeaderSize> EncodeRetUnlink(std::uint32_t seqnum, std::int32_t status)
{
    std::array<std::uint8_t, kUrbHeaderSize> bytes{};
    Writer out(bytes);
    out.U32(kRetUnlink);
    out.U32(seqnum);
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.U32(static_cast<std::uint32_t>(status));
    return bytes;
}

bool Describe(std::span<const std::uint8_t> device, std::span<const std::uint8_t> configuration, DeviceSummary& summary)
{
    if (device.size() < USB_DT_DEVICE_LENGTH || device[1] != USB_DT_DEVICE ||
        configuration.size() < USB_DT_CONFIGURATION_LENGTH || configuration[1] != USB_DT_CONFIGURATION)
        return false;
    summary.DeviceClass = device[4];
    summary.DeviceSubClass = device[5];
    summary.DeviceProtocol = device[6];
    summary.VendorId = LittleEndian16(device, 8);
    summary.ProductId = LittleEndian16(device, 10);
    summary.BcdDevice = LittleEndian16(device, 12);
    summary.NumConfigurations = device[17];
    summary.ConfigurationValue = configuration[5];
    summary.Interfaces.clear();
    // Each interface counts once, at its first alternate setting.
    for (std::size_t at = 0; at + 1 < configuration.size() && configuration[at] >= 2; at += configuration[at])
        if (configuration[at + 1] == USB_DT_INTERFACE && at + USB_DT_INTERFACE_LENGTH <= configuration.size() &&
            configuration[at + 3] == 0)
            summary.Interfaces.push_back({configuration[at + 5], configuration[at + 6], configuration[at + 7]});
    return true;
}

} // namespace usbip
