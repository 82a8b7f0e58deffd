// SPDX-License-Identifier: MIT
// The four functions over the real libusb on a machine without boards (as in CI, where
// there is no USB stack at all): nothing is listed and every device call is refused cleanly.
#include "QORVEL.h"

#include "BoardIds.h"
#include "DeviceStatus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>

namespace {

constexpr std::array<std::uint32_t, 5> kIndices{0, 1, 31, 32, 0xFFFFFFFFu};

class QorvelUsbNoDeviceTest : public testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override
    {
        if (GetDevices() != 0)
            GTEST_SKIP() << "boards are connected to this machine";
    }
};

TEST_P(QorvelUsbNoDeviceTest, QueryDeviceInfoFindsNothing)
{
    std::uint32_t productId = 0x1234;
    std::uint32_t count = 0;
    EXPECT_EQ(QueryDeviceInfo(GetParam(), &productId, &count, nullptr, nullptr, nullptr), kStatusNotFound);
    EXPECT_EQ(productId, 0x1234u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(QueryDeviceInfo(GetParam(), &productId, nullptr, nullptr, nullptr, nullptr), kStatusNotFound);
}

TEST_P(QorvelUsbNoDeviceTest, VendorReadFindsNothingAndReceivesNothing)
{
    std::array<std::uint8_t, 8> buffer{};
    std::int32_t length = buffer.size();
    EXPECT_EQ(GenericVendorRead(GetParam(), HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0, &length, buffer.data()),
              kStatusNotFound);
    EXPECT_EQ(length, 0);
}

TEST_P(QorvelUsbNoDeviceTest, VendorWriteFindsNothing)
{
    const std::uint8_t hold = fx2::reg::CPUCS_8051RES;
    EXPECT_EQ(GenericVendorWrite(GetParam(), FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1, &hold), kStatusNotFound);
}

INSTANTIATE_TEST_SUITE_P(Indices, QorvelUsbNoDeviceTest, testing::ValuesIn(kIndices));

TEST(QorvelUsbNoDevice, RepeatedScansStayEmpty)
{
    for (int scan = 0; scan < 3; ++scan)
        EXPECT_EQ(GetDevices(), 0u);
}

struct ReadArguments {
    std::uint32_t Request;
    std::uint32_t Value;
    std::uint32_t Index;
    std::int32_t Length;
    bool WithBuffer;
};

void PrintTo(const ReadArguments& a, std::ostream* out)
{
    *out << "request " << a.Request << " value " << a.Value << " index " << a.Index << " length " << a.Length
         << (a.WithBuffer ? "" : " no buffer");
}

class VendorReadArgumentsTest : public testing::TestWithParam<ReadArguments> {};

TEST_P(VendorReadArgumentsTest, OutOfRangeArgumentIsRejectedAndLengthKept)
{
    const ReadArguments& a = GetParam();
    std::array<std::uint8_t, 8> buffer{};
    std::int32_t length = a.Length;
    EXPECT_EQ(GenericVendorRead(0, a.Request, a.Value, a.Index, &length, a.WithBuffer ? buffer.data() : nullptr),
              kStatusInvalidParam);
    EXPECT_EQ(length, a.Length);
}

INSTANTIATE_TEST_SUITE_P(Arguments, VendorReadArgumentsTest,
                         testing::Values(ReadArguments{HELPER_REQ_EEPROM, 0, 0, -1, true},
                                         ReadArguments{HELPER_REQ_EEPROM, 0, 0, -2147483647 - 1, true},
                                         ReadArguments{HELPER_REQ_EEPROM, 0, 0, 65536, true},
                                         ReadArguments{HELPER_REQ_EEPROM, 0, 0, 1, false},
                                         ReadArguments{0x100, 0, 0, 1, true},
                                         ReadArguments{HELPER_REQ_EEPROM, 0x10000, 0, 1, true},
                                         ReadArguments{HELPER_REQ_EEPROM, 0, 0x10000, 1, true}));

struct WriteArguments {
    std::uint32_t Request;
    std::uint32_t Value;
    std::uint32_t Index;
    std::uint32_t Length;
    bool WithData;
};

void PrintTo(const WriteArguments& a, std::ostream* out)
{
    *out << "request " << a.Request << " value " << a.Value << " index " << a.Index << " length " << a.Length
         << (a.WithData ? "" : " no data");
}

class VendorWriteArgumentsTest : public testing::TestWithParam<WriteArguments> {};

TEST_P(VendorWriteArgumentsTest, OutOfRangeArgumentIsRejected)
{
    const WriteArguments& a = GetParam();
    const std::array<std::uint8_t, 8> data{};
    EXPECT_EQ(GenericVendorWrite(0, a.Request, a.Value, a.Index, a.Length, a.WithData ? data.data() : nullptr),
              kStatusInvalidParam);
}

INSTANTIATE_TEST_SUITE_P(Arguments, VendorWriteArgumentsTest,
                         testing::Values(WriteArguments{FX2_REQ_RAM, fx2::reg::CPUCS, 0, 65536, true},
                                         WriteArguments{FX2_REQ_RAM, fx2::reg::CPUCS, 0, 0xFFFFFFFFu, true},
                                         WriteArguments{FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1, false},
                                         WriteArguments{0x100 | FX2_REQ_RAM, fx2::reg::CPUCS, 0, 1, true},
                                         WriteArguments{FX2_REQ_RAM, 0x10000 | fx2::reg::CPUCS, 0, 1, true},
                                         WriteArguments{FX2_REQ_RAM, fx2::reg::CPUCS, 0x10000, 1, true}));

TEST(QorvelUsbArguments, QueryDeviceInfoNeedsSomewhereToPutTheProductId)
{
    EXPECT_EQ(QueryDeviceInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr), kStatusInvalidParam);
}

} // namespace
