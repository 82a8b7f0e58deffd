// SPDX-License-Identifier: MIT
#include "CallArgumentCases.h"

#include "BoardIds.h"
#include "DeviceStatus.h"
#include "QORVEL.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using enum CalledFunction;

constexpr std::uint32_t kUnwritten = 0xDEADBEEF;
constexpr std::uint8_t kUnwrittenByte = 0x5A;
constexpr std::int64_t kBeyondSetup = 0x10000;
// Room for any length a case asks for, so that a call let through by mistake stays in bounds.
constexpr std::size_t kRoom = kBeyondSetup + 1;

const CallArgumentCase kCases[] = {
    {.name = "QueryAnswers", .function = Query, .expected = kStatusSuccess},
    {.name = "QueryWithZeroCountAnswers", .function = Query, .expected = kStatusSuccess, .count = 0},
    {.name = "QueryNullProductId", .function = Query, .expected = kStatusInvalidParam, .productId = false},
    {.name = "QueryNonZeroCount", .function = Query, .expected = kStatusInvalidParam, .count = 7},
    {.name = "QueryIndexBeyondDevices", .function = Query, .expected = kStatusNotFound, .device = kDeviceCount},
    {.name = "QueryHighestIndex", .function = Query, .expected = kStatusNotFound, .device = 0xFFFFFFFF},

    {.name = "ReadAnswers", .function = Read, .expected = kStatusSuccess},
    {.name = "ReadNullLength", .function = Read, .expected = kStatusInvalidParam, .length = std::nullopt},
    {.name = "ReadNegativeLength", .function = Read, .expected = kStatusInvalidParam, .length = -1},
    {.name = "ReadLowestLength",
     .function = Read,
     .expected = kStatusInvalidParam,
     .length = std::numeric_limits<std::int32_t>::min()},
    {.name = "ReadLengthBeyondSetup", .function = Read, .expected = kStatusInvalidParam, .length = kBeyondSetup},
    {.name = "ReadNullBuffer", .function = Read, .expected = kStatusInvalidParam, .data = false},
    {.name = "ReadRequestBeyondByte",
     .function = Read,
     .expected = kStatusInvalidParam,
     .request = 0x100 | FX2_REQ_RAM},
    {.name = "ReadValueBeyondWord",
     .function = Read,
     .expected = kStatusInvalidParam,
     .value = 0x10000 | fx2::reg::USBCS},
    {.name = "ReadSetupIndexBeyondWord", .function = Read, .expected = kStatusInvalidParam, .index = 0x10000},
    {.name = "ReadIndexBeyondDevices", .function = Read, .expected = kStatusNotFound, .device = kDeviceCount},

    {.name = "WriteAnswers", .function = Write, .expected = kStatusSuccess},
    {.name = "WriteLengthBeyondSetup", .function = Write, .expected = kStatusInvalidParam, .length = kBeyondSetup},
    {.name = "WriteHighestLength", .function = Write, .expected = kStatusInvalidParam, .length = 0xFFFFFFFF},
    {.name = "WriteNullData", .function = Write, .expected = kStatusInvalidParam, .data = false},
    {.name = "WriteRequestBeyondByte",
     .function = Write,
     .expected = kStatusInvalidParam,
     .request = 0x100 | FX2_REQ_RAM},
    {.name = "WriteValueBeyondWord",
     .function = Write,
     .expected = kStatusInvalidParam,
     .value = 0x10000 | fx2::reg::CPUCS},
    {.name = "WriteSetupIndexBeyondWord", .function = Write, .expected = kStatusInvalidParam, .index = 0x10000},
    {.name = "WriteIndexBeyondDevices", .function = Write, .expected = kStatusNotFound, .device = kDeviceCount},
};

void RunQuery(const CallArgumentCase& c)
{
    std::uint32_t productId = kUnwritten;
    std::uint32_t count = c.Count.value_or(0);
    EXPECT_EQ(QueryDeviceInfo(c.Device, c.ProductId ? &productId : nullptr, c.Count ? &count : nullptr, nullptr,
                              nullptr, nullptr),
              c.Expected);
    EXPECT_EQ(productId, c.Expected == kStatusSuccess ? board::kOldProductId : kUnwritten);
    EXPECT_EQ(count, c.Count.value_or(0));
}

void RunRead(const CallArgumentCase& c)
{
    std::vector<std::uint8_t> buffer(kRoom, kUnwrittenByte);
    std::int32_t length = static_cast<std::int32_t>(c.Length.value_or(0));
    EXPECT_EQ(GenericVendorRead(c.Device, c.Request, c.Value.value_or(fx2::reg::USBCS), c.Index,
                                c.Length ? &length : nullptr, c.Data ? buffer.data() : nullptr),
              c.Expected);
    if (c.Expected == kStatusInvalidParam) {
        EXPECT_EQ(length, static_cast<std::int32_t>(c.Length.value_or(0)));
        EXPECT_TRUE(std::ranges::all_of(buffer, [](std::uint8_t byte) { return byte == kUnwrittenByte; }));
    } else {
        EXPECT_EQ(length, c.Expected == kStatusSuccess ? c.Length.value_or(0) : 0);
    }
}

void RunWrite(const CallArgumentCase& c)
{
    const std::vector<std::uint8_t> data(kRoom, fx2::reg::CPUCS_8051RES); // in CPUCS, holds the core in reset
    EXPECT_EQ(GenericVendorWrite(c.Device, c.Request, c.Value.value_or(fx2::reg::CPUCS), c.Index,
                                 static_cast<std::uint32_t>(c.Length.value_or(0)), c.Data ? data.data() : nullptr),
              c.Expected);
}

} // namespace

std::span<const CallArgumentCase> CallArgumentCases()
{
    return kCases;
}

void RunCallArgumentCase(const CallArgumentCase& c)
{
    switch (c.Function) {
    case Query: RunQuery(c); break;
    case Read: RunRead(c); break;
    case Write: RunWrite(c); break;
    }
}
