// SPDX-License-Identifier: MIT
#include "SysfsRecord.h"

#include <cstdio>
#include <sstream>

namespace usbfs {

namespace {

std::string Hex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    char digits[3];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

std::string Word(const std::vector<std::uint8_t>& descriptors, std::size_t at)
{
    char digits[5];
    std::snprintf(digits, sizeof digits, "%02x%02x", descriptors.at(at + 1), descriptors.at(at));
    return digits;
}

} // namespace

std::string DevicePath(const UsbDeviceRecord& record)
{
    const std::string parent = record.ParentDevicePath.empty() ? "/devices" : record.ParentDevicePath;
    return parent + "/" + record.SysfsName;
}

std::string DeviceNode(std::uint8_t bus, std::uint8_t address)
{
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
    return node;
}

std::string DescribeForTestbed(const UsbDeviceRecord& record)
{
    const std::string node = DeviceNode(record.Bus, record.Address);
    std::ostringstream text;
    text << "P: " << DevicePath(record) << '\n'
         << "N: " << node.substr(std::string("/dev/").size()) << '\n'
         << "E: SUBSYSTEM=usb\n"
         << "E: DEVTYPE=usb_device\n"
         << "E: DEVNAME=" << node << '\n'
         << "E: BUSNUM=" << node.substr(node.size() - 7, 3) << '\n'
         << "E: DEVNUM=" << node.substr(node.size() - 3)
         << '\n'
         // Text attributes end in a newline as in sysfs; the format writes it as \n.
         << "A: busnum=" << unsigned{record.Bus} << "\\n\n"
         << "A: devnum=" << unsigned{record.Address} << "\\n\n"
         << "A: speed=480\\n\n"
         << "A: bConfigurationValue=1\\n\n"
         << "A: idVendor=" << Word(record.Descriptors, 8) << "\\n\n"
         << "A: idProduct=" << Word(record.Descriptors, 10) << "\\n\n"
         << "H: descriptors=" << Hex(record.Descriptors) << '\n';
    return text.str();
}

std::vector<std::uint8_t> RootHubDescriptors()
{
    return {
        // device: USB 2.0, hub class, 64-byte EP0, 1d6b:0002
        18,
        1,
        0x00,
        0x02,
        9,
        0,
        1,
        64,
        0x6b,
        0x1d,
        0x02,
        0x00,
        0x00,
        0x06,
        3,
        2,
        1,
        1,
        // configuration of 25 bytes: one interface, self-powered
        9,
        2,
        25,
        0,
        1,
        1,
        0,
        0xE0,
        0,
        // interface: hub class, one endpoint
        9,
        4,
        0,
        0,
        1,
        9,
        0,
        0,
        0,
        // status change endpoint: interrupt IN 1, 4 bytes, every 256 ms at high speed
        7,
        5,
        0x81,
        3,
        4,
        0,
        12,
    };
}

} // namespace usbfs
