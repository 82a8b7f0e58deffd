// SPDX-License-Identifier: MIT
// How a USB device shows in sysfs and udev, written in umockdev's device description format
// (umockdev_testbed_add_from_string): what libusb needs of it is the DEVNAME, busnum and devnum,
// and the "descriptors" file, from which it takes the identity.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace usbfs {

struct UsbDeviceRecord {
    std::string SysfsName;        // "usb1" for the root hub, "1-3" for port 3 below it
    std::string ParentDevicePath; // "/devices/..." of the parent, empty for the root hub
    std::uint8_t Bus = 1;
    std::uint8_t Address = 1;
    std::vector<std::uint8_t> Descriptors; // device descriptor, then every configuration
};

// "/devices/.../<sysfsName>", the form umockdev's P: line takes; the testbed's calls take it
// with "/sys" in front.
std::string DevicePath(const UsbDeviceRecord& record);
// "/dev/bus/usb/BBB/DDD"
std::string DeviceNode(std::uint8_t bus, std::uint8_t address);
std::string DescribeForTestbed(const UsbDeviceRecord& record);

// The descriptors of a USB 2.0 root hub.
std::vector<std::uint8_t> RootHubDescriptors();

} // namespace usbfs
