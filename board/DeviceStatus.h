// SPDX-License-Identifier: MIT
// The status codes that the functions of QORVEL.h return, whichever device library serves them.
// A libusb error e is reported as -e, so the numbers a user reads in "Error N on ..." are
// libusb's own, made positive.
//
// How failures travel in this program: a call to a board answers with one of these codes (0 is
// success); UpdateID adds the step that failed (UpdateResult, IDProgram.h); any other call that
// can fail with a message for the user returns std::optional<std::string> (std::wstring in Win32
// code): the message, or nothing when it succeeded. No exception leaves the four functions.
#pragma once

#include <cstdint>

enum DeviceStatus : std::uint32_t {
    kStatusSuccess = 0,
    kStatusIoError = 1,       // transfer failed on the bus
    kStatusInvalidParam = 2,  // bad argument (unknown device index, length out of range)
    kStatusAccessDenied = 3,  // no permission to open the device (udev rule missing)
    kStatusNoDevice = 4,      // the device has vanished (unplugged)
    kStatusNotFound = 5,      // no device at that index
    kStatusBusy = 6,          // the device is in use by another program
    kStatusTimeout = 7,       // the device did not answer in time
    kStatusOverflow = 8,      // the device sent more data than asked for
    kStatusPipe = 9,          // the device refused the request (STALL)
    kStatusInterrupted = 10,  // the system call was interrupted
    kStatusNoMemory = 11,     // out of memory
    kStatusNotSupported = 12, // the operation is not supported here
    kStatusShortWrite = 50,   // the device accepted fewer bytes than were sent
    kStatusNotKv4810 = 51,    // EEPROM write refused: the bare controller's EEPROM holds no KV-4810 identity
    kStatusShortRead = 52,    // the device sent fewer bytes than asked for
    kStatusOther = 99,        // any other failure
};

// A one-line English description of a status, for logs and the README's table.
const char* DeviceStatusName(std::uint32_t status);
