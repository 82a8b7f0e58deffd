// SPDX-License-Identifier: MIT
#include "UsbStatus.h"

#include "DeviceStatus.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <cstdint>
#include <ostream>

namespace {

using qorvel_usb::statusFromLibusb;
using qorvel_usb::writeStatus;

struct MappingCase {
    int libusbResult;
    std::uint32_t status;
};

void PrintTo(const MappingCase& c, std::ostream* out)
{
    *out << "libusb " << c.libusbResult << " -> " << c.status;
}

class StatusFromLibusbTest : public testing::TestWithParam<MappingCase> {};

TEST_P(StatusFromLibusbTest, GivesTheLibusbErrorMadePositive)
{
    EXPECT_EQ(statusFromLibusb(GetParam().libusbResult), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Results, StatusFromLibusbTest,
    testing::Values(
        MappingCase{LIBUSB_SUCCESS, kStatusSuccess}, MappingCase{1, kStatusSuccess}, // a transfer's byte count
        MappingCase{65535, kStatusSuccess}, MappingCase{LIBUSB_ERROR_IO, kStatusIoError},
        MappingCase{LIBUSB_ERROR_INVALID_PARAM, kStatusInvalidParam},
        MappingCase{LIBUSB_ERROR_ACCESS, kStatusAccessDenied}, MappingCase{LIBUSB_ERROR_NO_DEVICE, kStatusNoDevice},
        MappingCase{LIBUSB_ERROR_NOT_FOUND, kStatusNotFound}, MappingCase{LIBUSB_ERROR_BUSY, kStatusBusy},
        MappingCase{LIBUSB_ERROR_TIMEOUT, kStatusTimeout}, MappingCase{LIBUSB_ERROR_OVERFLOW, kStatusOverflow},
        MappingCase{LIBUSB_ERROR_PIPE, kStatusPipe}, MappingCase{LIBUSB_ERROR_INTERRUPTED, kStatusInterrupted},
        MappingCase{LIBUSB_ERROR_NO_MEM, kStatusNoMemory}, MappingCase{LIBUSB_ERROR_NOT_SUPPORTED, kStatusNotSupported},
        MappingCase{LIBUSB_ERROR_OTHER, kStatusOther},
        MappingCase{-13, kStatusOther}, // not a libusb error: no status of its own
        MappingCase{-50, kStatusOther}, // would otherwise read as a short write
        MappingCase{-98, kStatusOther}, MappingCase{-100, kStatusOther}));

struct WriteCase {
    int libusbResult;
    std::uint32_t requested;
    std::uint32_t status;
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << "libusb " << c.libusbResult << " of " << c.requested << " bytes -> " << c.status;
}

class WriteStatusTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteStatusTest, IsSuccessOnlyWhenEveryByteWasDelivered)
{
    const WriteCase& c = GetParam();
    EXPECT_EQ(writeStatus(c.libusbResult, c.requested), c.status);
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteStatusTest,
                         testing::Values(WriteCase{8, 8, kStatusSuccess}, WriteCase{0, 0, kStatusSuccess},
                                         WriteCase{16, 16, kStatusSuccess}, WriteCase{7, 8, kStatusShortWrite},
                                         WriteCase{0, 1, kStatusShortWrite}, WriteCase{1, 16, kStatusShortWrite},
                                         WriteCase{LIBUSB_ERROR_PIPE, 8, kStatusPipe},
                                         WriteCase{LIBUSB_ERROR_TIMEOUT, 1, kStatusTimeout},
                                         WriteCase{LIBUSB_ERROR_NO_DEVICE, 16, kStatusNoDevice}));

} // namespace
