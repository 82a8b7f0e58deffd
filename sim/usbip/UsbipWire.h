// SPDX-License-Identifier: MIT
// The USB/IP wire format (the Linux kernel's Documentation/usb/usbip_protocol.rst, version
// 1.1.1): the operations a client uses to list and import devices, and the URB commands that
// follow an import. Every field is big-endian; the URB headers are 48 bytes whatever the command.
#pragma once

#include "UsbTypes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace usbip {

inline constexpr std::uint16_t kVersion = 0x0111;
inline constexpr std::uint16_t kOpRequestDeviceList = 0x8005;
inline constexpr std::uint16_t kOpReplyDeviceList = 0x0005;
inline constexpr std::uint16_t kOpRequestImport = 0x8003;
inline constexpr std::uint16_t kOpReplyImport = 0x0003;
inline constexpr std::size_t kOpHeaderSize = 8;
inline constexpr std::size_t kBusIdSize = 32;

inline constexpr std::uint32_t kCmdSubmit = 1;
inline constexpr std::uint32_t kCmdUnlink = 2;
inline constexpr std::uint32_t kRetSubmit = 3;
inline constexpr std::uint32_t kRetUnlink = 4;
inline constexpr std::size_t kUrbHeaderSize = 48;
inline constexpr std::size_t kIsoPacketDescriptorSize = 16;
inline constexpr std::uint32_t kDirectionIn = 1;

// The kernel's enum usb_device_speed.
inline constexpr std::uint32_t kSpeedHigh = 3;

// URB completion statuses, as the kernel's negative errno values.
inline constexpr std::int32_t kStatusStall = -32;     // EPIPE
inline constexpr std::int32_t kStatusOverflow = -75;  // EOVERFLOW
inline constexpr std::int32_t kStatusUnlinked = -104; // ECONNRESET
inline constexpr std::int32_t kStatusInvalid = -22;   // EINVAL: a URB whose fields disagree
inline constexpr std::int32_t kStatusProtocol = -71;  // EPROTO: the device failed the transfer

// The bounds of a CMD_SUBMIT this server takes off the stream. A control transfer's buffer
// holds at most what wLength can ask for; data for other endpoints (which are refused) up to
// 1 MiB; isochronous packet descriptors up to 1024, the kernel's own server's bound, with 0 and
// 0xFFFFFFFF (the documentation's value for a transfer that is not isochronous) meaning none.
inline constexpr std::uint32_t kMaxControlBuffer = 0xFFFF;
inline constexpr std::uint32_t kMaxOtherBuffer = 1u << 20;
inline constexpr std::uint32_t kMaxIsoPackets = 1024;
inline constexpr std::uint32_t kNotIsochronous = 0xFFFFFFFF;
inline constexpr std::uint32_t kLastEndpoint = 15;

struct OpHeader {
    std::uint16_t Version = kVersion;
    std::uint16_t Code = 0;
    std::uint32_t Status = 0;
};

// What a device list and an import reply say about one device (struct usbip_usb_device).
struct DeviceSummary {
    std::string Path;
    std::string BusId;
    std::uint32_t BusNumber = 0;
    std::uint32_t DeviceNumber = 0;
    std::uint32_t Speed = kSpeedHigh;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::uint16_t BcdDevice = 0;
    std::uint8_t DeviceClass = 0;
    std::uint8_t DeviceSubClass = 0;
    std::uint8_t DeviceProtocol = 0;
    std::uint8_t ConfigurationValue = 0;
    std::uint8_t NumConfigurations = 0;
    // Class, subclass and protocol of each interface of the first configuration.
    std::vector<std::array<std::uint8_t, 3>> Interfaces;
};

// One CMD_SUBMIT or CMD_UNLINK header.
struct UrbCommand {
    std::uint32_t Command = 0;
    std::uint32_t Seqnum = 0;
    std::uint32_t Devid = 0;
    std::uint32_t Direction = 0;
    std::uint32_t Endpoint = 0;
    // CMD_SUBMIT
    std::uint32_t TransferFlags = 0;
    std::uint32_t BufferLength = 0;
    std::uint32_t StartFrame = 0;
    std::uint32_t NumberOfPackets = 0;
    std::uint32_t Interval = 0;
    sim::SetupPacket Setup;
    // CMD_UNLINK
    std::uint32_t UnlinkSeqnum = 0;
};

std::array<std::uint8_t, kOpHeaderSize> Encode(const OpHeader& header);
OpHeader DecodeOpHeader(std::span<const std::uint8_t, kOpHeaderSize> bytes);
// The device without its interfaces (an import reply), or with them (a device list entry).
std::vector<std::uint8_t> Encode(const DeviceSummary& device, bool withInterfaces);
// Reads the busid an OP_REQ_IMPORT names.
std::string DecodeBusId(std::span<const std::uint8_t, kBusIdSize> bytes);

UrbCommand DecodeUrbCommand(std::span<const std::uint8_t, kUrbHeaderSize> bytes);
// Whether a command can be taken off the stream: CMD_SUBMIT or CMD_UNLINK, direction 0 or 1,
// endpoint 0 to 15, and a CMD_SUBMIT's lengths within the bounds above. A command that is not
// ends its connection, since what follows it can no longer be found.
bool WellFramed(const UrbCommand& command);
// The bytes that follow a well-framed CMD_SUBMIT's header: its OUT data, then its isochronous
// packet descriptors.
std::size_t OutDataBytes(const UrbCommand& command);
std::size_t IsoDescriptorBytes(const UrbCommand& command);
// Whether a control transfer's setup packet agrees with its URB: wLength is the buffer's
// length, and a data stage goes the URB's way. One that does not is answered kStatusInvalid.
bool SetupMatchesUrb(const UrbCommand& command);

std::array<std::uint8_t, kUrbHeaderSize> EncodeRetSubmit(std::uint32_t seqnum, std::int32_t status,
                                                         std::uint32_t actualLength);
std::array<std::uint8_t, kUrbHeaderSize> EncodeRetUnlink(std::uint32_t seqnum, std::int32_t status);

// The summary's identity fields from a device descriptor and a configuration descriptor (its
// interface descriptors included); false when they do not parse.
bool Describe(std::span<const std::uint8_t> device, std::span<const std::uint8_t> configuration,
              DeviceSummary& summary);

} // namespace usbip
