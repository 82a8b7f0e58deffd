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
    {.Name = "QueryAnswers", .Function = Query, .Expected = kStatusSuccess},
    {.Name = "QueryWithZeroCountAnswers", .Function = Query, .Expected = kStatusSuccess, .Count = 0},
    {.Name = "QueryNullProductId", .Function = Query, .Expected = kStatusInvalidParam, .ProductId = false},
    {.Name = "QueryNonZeroCount", .Function = Query, .Expected = kStatusInvalidParam, .Count = 7},
    {.Name = "QueryIndexBeyondDevices", .Function = Query, .Expected = kStatusNotFound, .Device = kDeviceCount},
    {.Name = "QueryHighestIndex", .Function = Query, .Expected = kStatusNotFound, .Device = 0xFFFFFFFF},

    {.Name = "ReadAnswers", .Function = Read, .Expected = kStatusSuccess},
    {.Name = "ReadNullLength", .Function = Read, .Expected = kStatusInvalidParam, .Length = std::nullopt},
    {.Name = "ReadNegativeLength", .Function = Read, .Expected = kStatusInvalidParam, .Length = -1},
    {.Name = "ReadLowestLength",
     .Function = Read,
     .Expected = kStatusInvalidParam,
     .Length = std::numeric_limits<std::int32_t>::min()},
    {.Name = "ReadLengthBeyondSetup", .Function = Read, .Expected = kStatusInvalidParam, .Length = kBeyondSetup},
    {.Name = "ReadNullBuffer", .Function = Read, .Expected = kStatusInvalidParam, .Data = false},
    {.Name = "ReadRequestBeyondByte",
     .Function = Read,
     .Expected = kStatusInvalidParam,
     .Request = 0x100 | FX2_REQ_RAM},
    {.Name = "ReadValueBeyondWord",
     .Function = Read,
     .Expected = kStatusInvalidParam,
     .Value = 0x10000 | fx2::reg::USBCS},
    {.Name = "ReadSetupIndexBeyondWord", .Function = Read, .Expected = kStatusInvalidParam, .Index = 0x10000},
    {.Name = "ReadIndexBeyondDevices", .Function = Read, .Expected = kStatusNotFound, .Device = kDeviceCount},

    {.Name = "WriteAnswers", .Function = Write, .Expected = kStatusSuccess},
    {.Name = "WriteLengthBeyondSetup", .Function = Write, .Expected = kStatusInvalidParam, .Length = kBeyondSetup},
    {.Name = "WriteHighestLength", .Function = Write, .Expected = kStatusInvalidParam, .Length = 0xFFFFFFFF},
    {.Name = "WriteNullData", .Function = Write, .Expected = kStatusInvalidParam, .Data = false},
    {.Name = "WriteRequestBeyondByte",
     .Function = Write,
     .Expected = kStatusInvalidParam,
     .Request = 0x100 | FX2_REQ_RAM},
    {.Name = "WriteValueBeyondWord",
     .Function = Write,
     .Expected = kStatusInvalidParam,
     .Value = 0x10000 | fx2::reg::CPUCS},
    {.Name = "WriteSetupIndexBeyondWord", .Function = Write, .Expected = kStatusInvalidParam, .Index = 0x10000},
    {.Name = "WriteIndexBeyondDevices", .Function = Write, .Expected = kStatusNotFound, .Device = kDeviceCount},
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
