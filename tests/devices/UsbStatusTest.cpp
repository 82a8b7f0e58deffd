// SPDX-License-Identifier: MIT
#include "UsbStatus.h"

#include "DeviceStatus.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <cstdint>
#include <ostream>

namespace {

using qorvel_usb::StatusFromLibusb;
using qorvel_usb::WriteStatus;

struct MappingCase {
    int LibusbResult;
    std::uint32_t Status;
};

void PrintTo(const MappingCase& c, std::ostream* out)
{
    *out << "libusb " << c.LibusbResult << " -> " << c.Status;
}

class StatusFromLibusbTest : public testing::TestWithParam<MappingCase> {};

TEST_P(StatusFromLibusbTest, GivesTheLibusbErrorMadePositive)
{
    EXPECT_EQ(StatusFromLibusb(GetParam().LibusbResult), GetParam().Status);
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
    int LibusbResult;
    std::uint32_t Requested;
    std::uint32_t Status;
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << "libusb " << c.LibusbResult << " of " << c.Requested << " bytes -> " << c.Status;
}

class WriteStatusTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteStatusTest, IsSuccessOnlyWhenEveryByteWasDelivered)
{
    const WriteCase& c = GetParam();
    EXPECT_EQ(WriteStatus(c.LibusbResult, c.Requested), c.Status);
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteStatusTest,
                         testing::Values(WriteCase{8, 8, kStatusSuccess}, WriteCase{0, 0, kStatusSuccess},
                                         WriteCase{16, 16, kStatusSuccess}, WriteCase{7, 8, kStatusShortWrite},
                                         WriteCase{0, 1, kStatusShortWrite}, WriteCase{1, 16, kStatusShortWrite},
                                         WriteCase{LIBUSB_ERROR_PIPE, 8, kStatusPipe},
                                         WriteCase{LIBUSB_ERROR_TIMEOUT, 1, kStatusTimeout},
                                         WriteCase{LIBUSB_ERROR_NO_DEVICE, 16, kStatusNoDevice}));

} // namespace
