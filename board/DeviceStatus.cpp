// SPDX-License-Identifier: MIT
#include "DeviceStatus.h"

const char* DeviceStatusName(std::uint32_t status)
{
    switch (status) {
    case kStatusSuccess: return "success";
    case kStatusIoError: return "input/output error on the bus";
    case kStatusInvalidParam: return "invalid parameter";
    case kStatusAccessDenied: return "access denied (udev rule not installed?)";
    case kStatusNoDevice: return "device vanished (unplugged)";
    case kStatusNotFound: return "no device at that index";
    case kStatusBusy: return "device busy (in use by another program)";
    case kStatusTimeout: return "device did not answer in time";
    case kStatusOverflow: return "device sent more data than asked for";
    case kStatusPipe: return "device refused the request (stall)";
    case kStatusInterrupted: return "interrupted";
    case kStatusNoMemory: return "out of memory";
    case kStatusNotSupported: return "operation not supported";
    case kStatusShortWrite: return "device accepted fewer bytes than sent";
    case kStatusNotKv4810: return "not a KV-4810: its EEPROM holds another product's identity or none; nothing written";
    case kStatusShortRead: return "device sent fewer bytes than asked for";
    default: return "other error";
    }
}
