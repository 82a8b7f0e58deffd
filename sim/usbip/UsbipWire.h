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
    std::uint16_t version = kVersion;
    std::uint16_t code = 0;
    std::uint32_t status = 0;
};

// What a device list and an import reply say about one device (struct usbip_usb_device).
struct DeviceSummary {
    std::string path;
    std::string busId;
    std::uint32_t busNumber = 0;
    std::uint32_t deviceNumber = 0;
    std::uint32_t speed = kSpeedHigh;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t bcdDevice = 0;
    std::uint8_t deviceClass = 0;
    std::uint8_t deviceSubClass = 0;
    std::uint8_t deviceProtocol = 0;
    std::uint8_t configurationValue = 0;
    std::uint8_t numConfigurations = 0;
    // Class, subclass and protocol of each interface of the first configuration.
    std::vector<std::array<std::uint8_t, 3>> interfaces;
};

// One CMD_SUBMIT or CMD_UNLINK header.
struct UrbCommand {
    std::uint32_t command = 0;
    std::uint32_t seqnum = 0;
    std::uint32_t devid = 0;
    std::uint32_t direction = 0;
    std::uint32_t endpoint = 0;
    // CMD_SUBMIT
    std::uint32_t transferFlags = 0;
    std::uint32_t bufferLength = 0;
    std::uint32_t startFrame = 0;
    std::uint32_t numberOfPackets = 0;
    std::uint32_t interval = 0;
    sim::SetupPacket setup;
    // CMD_UNLINK
    std::uint32_t unlinkSeqnum = 0;
};

std::array<std::uint8_t, kOpHeaderSize> encode(const OpHeader& header);
OpHeader decodeOpHeader(std::span<const std::uint8_t, kOpHeaderSize> bytes);
// The device without its interfaces (an import reply), or with them (a device list entry).
std::vector<std::uint8_t> encode(const DeviceSummary& device, bool withInterfaces);
// Reads the busid an OP_REQ_IMPORT names.
std::string decodeBusId(std::span<const std::uint8_t, kBusIdSize> bytes);

UrbCommand decodeUrbCommand(std::span<const std::uint8_t, kUrbHeaderSize> bytes);
// Whether a command can be taken off the stream: CMD_SUBMIT or CMD_UNLINK, direction 0 or 1,
// endpoint 0 to 15, and a CMD_SUBMIT's lengths within the bounds above. A command that is not
// ends its connection, since what follows it can no longer be found.
bool wellFramed(const UrbCommand& command);
// The bytes that follow a well-framed CMD_SUBMIT's header: its OUT data, then its isochronous
// packet descriptors.
std::size_t outDataBytes(const UrbCommand& command);
std::size_t isoDescriptorBytes(const UrbCommand& command);
// Whether a control transfer's setup packet agrees with its URB: wLength is the buffer's
// length, and a data stage goes the URB's way. One that does not is answered kStatusInvalid.
bool setupMatchesUrb(const UrbCommand& command);

std::array<std::uint8_t, kUrbHeaderSize> encodeRetSubmit(std::uint32_t seqnum, std::int32_t status,
                                                         std::uint32_t actualLength);
std::array<std::uint8_t, kUrbHeaderSize> encodeRetUnlink(std::uint32_t seqnum, std::int32_t status);

// The summary's identity fields from a device descriptor and a configuration descriptor (its
// interface descriptors included); false when they do not parse.
bool describe(std::span<const std::uint8_t> device, std::span<const std::uint8_t> configuration,
              DeviceSummary& summary);

} // namespace usbip
