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
    std::string sysfsName;        // "usb1" for the root hub, "1-3" for port 3 below it
    std::string parentDevicePath; // "/devices/..." of the parent, empty for the root hub
    std::uint8_t bus = 1;
    std::uint8_t address = 1;
    std::vector<std::uint8_t> descriptors; // device descriptor, then every configuration
};

// "/devices/.../<sysfsName>", the form umockdev's P: line takes; the testbed's calls take it
// with "/sys" in front.
std::string devicePath(const UsbDeviceRecord& record);
// "/dev/bus/usb/BBB/DDD"
std::string deviceNode(std::uint8_t bus, std::uint8_t address);
std::string describeForTestbed(const UsbDeviceRecord& record);

// The descriptors of a USB 2.0 root hub.
std::vector<std::uint8_t> rootHubDescriptors();

} // namespace usbfs
