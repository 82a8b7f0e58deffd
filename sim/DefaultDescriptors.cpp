// SPDX-License-Identifier: MIT
#include "DefaultDescriptors.h"

#include "usb_ch9.h"

#include <array>
#include <initializer_list>

namespace sim {

namespace {

constexpr std::uint8_t kPacketSize0 = 64;
constexpr std::uint8_t kBusPowered = 0x80;
constexpr std::uint8_t kMaxPower100mA = 50;
constexpr std::uint16_t kUsb20 = 0x0200;

struct Endpoint {
    std::uint8_t Address;
    std::uint8_t Type;
    std::uint16_t FullSpeedSize;
    std::uint16_t HighSpeedSize;
    std::uint8_t Interval;
};

constexpr std::uint8_t kBulk = USB_ENDPOINT_XFER_BULK;
constexpr std::uint8_t kInterrupt = USB_ENDPOINT_XFER_INT;
constexpr std::uint8_t kIso = USB_ENDPOINT_XFER_ISOC;
constexpr std::uint8_t kPolling = 0x0A; // 10 ms at full speed (Table A-17)

// Alternate settings 1-3, in the tables' order: EP1 OUT, EP1 IN, EP2 OUT, EP4 OUT, EP6 IN, EP8 IN.
// EP1's buffers are 64 bytes at either speed; EP2-EP8 take 512-byte packets at high speed.
constexpr std::array<std::array<Endpoint, 6>, kDefaultAlternateSettings - 1> kEndpoints{{
    {{{0x01, kBulk, 64, 64, 0},
      {0x81, kBulk, 64, 64, 0},
      {0x02, kBulk, 64, 512, 0},
      {0x04, kBulk, 64, 512, 0},
      {0x86, kBulk, 64, 512, 0},
      {0x88, kBulk, 64, 512, 0}}},
    {{{0x01, kInterrupt, 64, 64, kPolling},
      {0x81, kInterrupt, 64, 64, kPolling},
      {0x02, kInterrupt, 64, 512, kPolling},
      {0x04, kBulk, 64, 512, 0},
      {0x86, kInterrupt, 64, 512, kPolling},
      {0x88, kBulk, 64, 512, 0}}},
    {{{0x01, kInterrupt, 64, 64, kPolling},
      {0x81, kInterrupt, 64, 64, kPolling},
      {0x02, kIso, 64, 512, 1},
      {0x04, kBulk, 64, 512, 0},
      {0x86, kIso, 64, 512, 1},
      {0x88, kBulk, 64, 512, 0}}},
}};

// Byte by byte: a range insert of these small lists trips GCC's array-bounds warning at -O3.
void Put(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes)
{
    for (const std::uint8_t byte : bytes)
        out.push_back(byte);
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutInterface(std::vector<std::uint8_t>& out, std::uint8_t alternate, std::uint8_t endpoints)
{
    Put(out, {USB_DT_INTERFACE_LENGTH, USB_DT_INTERFACE, 0, alternate, endpoints, USB_CLASS_VENDOR_SPEC,
              USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, 0});
}

void PutEndpoint(std::vector<std::uint8_t>& out, const Endpoint& endpoint, bool highSpeed)
{
    Put(out, {USB_DT_ENDPOINT_LENGTH, USB_DT_ENDPOINT, endpoint.Address, endpoint.Type});
    Put16(out, highSpeed ? endpoint.HighSpeedSize : endpoint.FullSpeedSize);
    out.push_back(endpoint.Interval);
}

} // namespace

std::vector<std::uint8_t> DefaultDeviceDescriptor(const UsbIds& ids)
{
    std::vector<std::uint8_t> out{USB_DT_DEVICE_LENGTH, USB_DT_DEVICE};
    Put16(out, kUsb20);
    Put(out, {USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, kPacketSize0});
    Put16(out, ids.VendorId);
    Put16(out, ids.ProductId);
    Put16(out, ids.DeviceId);
    Put(out, {0, 0, 0, 1});
    return out;
}

std::vector<std::uint8_t> DefaultDeviceQualifier()
{
    std::vector<std::uint8_t> out{USB_DT_DEVICE_QUALIFIER_LENGTH, USB_DT_DEVICE_QUALIFIER};
    Put16(out, kUsb20);
    Put(out, {USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, USB_CLASS_VENDOR_SPEC, kPacketSize0, 1, 0});
    return out;
}

std::vector<std::uint8_t> DefaultConfiguration(bool highSpeed, std::uint8_t descriptorType)
{
    std::vector<std::uint8_t> out{
        USB_DT_CONFIGURATION_LENGTH, descriptorType, 0, 0, 1, 1, 0, kBusPowered, kMaxPower100mA};
    PutInterface(out, 0, 0);
    for (std::uint8_t alternate = 1; alternate < kDefaultAlternateSettings; ++alternate) {
        const auto& endpoints = kEndpoints[alternate - 1];
        PutInterface(out, alternate, static_cast<std::uint8_t>(endpoints.size()));
        for (const Endpoint& endpoint : endpoints)
            PutEndpoint(out, endpoint, highSpeed);
    }
    out[2] = static_cast<std::uint8_t>(out.size() & 0xFF);
    out[3] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

} // namespace sim
