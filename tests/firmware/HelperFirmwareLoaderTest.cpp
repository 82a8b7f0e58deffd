// SPDX-License-Identifier: MIT
// LoadVendAx against the scripted device library: the exact write sequence, and where it
// stops when the library reports a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

#include "DeviceStatus.h"
#include "Fx2Registers.h"
#include "HelperFirmwareLoader.h"
#include "ScriptedDevices.h"
#include "VendAxes.h"
#include "fx2_boot.h"

namespace {

using scripted::Call;
using scripted::Op;
using scripted::ScriptedDevices;

constexpr std::uint32_t kDevice = 3;
constexpr std::size_t kChunkCalls = kRAMImageChunkCount;
constexpr std::size_t kAllCalls = kChunkCalls + 2;

class LoadVendAxTest : public testing::Test {
protected:
    void SetUp() override
    {
        devices_.Clear();
        devices_.Plug(kDevice);
    }
    void TearDown() override { devices_.Clear(); }

    ScriptedDevices& devices_ = ScriptedDevices::Instance();
};

void ExpectCpucsWrite(const Call& call, std::uint8_t value)
{
    EXPECT_EQ(call.Op, Op::VendorWrite);
    EXPECT_EQ(call.Device, kDevice);
    EXPECT_EQ(call.Request, FX2_REQ_RAM);
    EXPECT_EQ(call.Value, fx2::reg::CPUCS);
    EXPECT_EQ(call.Index, 0u);
    EXPECT_EQ(call.Data, std::vector<std::uint8_t>{value});
}

void ExpectChunkWrite(const Call& call, const TRAMChunk& chunk)
{
    EXPECT_EQ(call.Op, Op::VendorWrite);
    EXPECT_EQ(call.Device, kDevice);
    EXPECT_EQ(call.Request, FX2_REQ_RAM);
    EXPECT_EQ(call.Value, chunk.Address);
    EXPECT_EQ(call.Index, 0u);
    EXPECT_EQ(call.Length, static_cast<std::int32_t>(chunk.Data.size()));
    EXPECT_TRUE(std::ranges::equal(call.Data, chunk.Data)) << "chunk at " << chunk.Address;
}

TEST_F(LoadVendAxTest, HoldsWritesEveryChunkWholeInTableOrderThenReleases)
{
    EXPECT_EQ(LoadVendAx(kDevice), kStatusSuccess);

    const auto& calls = devices_.Calls();
    ASSERT_EQ(calls.size(), kAllCalls);
    ExpectCpucsWrite(calls.front(), fx2::reg::CPUCS_8051RES);
    for (std::size_t i = 0; i < kChunkCalls; ++i)
        ExpectChunkWrite(calls[i + 1], RAMImage[i]);
    ExpectCpucsWrite(calls.back(), 0);
}

TEST_F(LoadVendAxTest, ChunksHoldingZeroBytesAreSentWithTheirFullLength)
{
    ASSERT_EQ(LoadVendAx(kDevice), kStatusSuccess);

    std::size_t chunksWithZero = 0;
    for (std::size_t i = 0; i < kChunkCalls; ++i) {
        if (std::ranges::find(RAMImage[i].Data, std::uint8_t{0}) == RAMImage[i].Data.end())
            continue;
        ++chunksWithZero;
        ExpectChunkWrite(devices_.Calls()[i + 1], RAMImage[i]);
    }
    EXPECT_GT(chunksWithZero, 0u) << "RAMImage should have chunks with 0x00 to check";
}

TEST_F(LoadVendAxTest, TheBoardsRamHoldsTheImageAfterALoad)
{
    ASSERT_EQ(LoadVendAx(kDevice), kStatusSuccess);

    const auto& ram = devices_.BoardAt(kDevice).Ram;
    for (const TRAMChunk& chunk : RAMImage) {
        for (std::size_t i = 0; i < chunk.Data.size(); ++i) {
            const auto it = ram.find(static_cast<std::uint16_t>(chunk.Address + i));
            ASSERT_NE(it, ram.end());
            EXPECT_EQ(it->second, chunk.Data[i]);
        }
    }
}

struct FailurePoint {
    const char* Name;
    std::size_t FailingCall;   // position in the call log
    std::size_t ExpectedCalls; // calls made before LoadVendAx gives up
};

std::ostream& operator<<(std::ostream& out, const FailurePoint& point)
{
    return out << point.Name;
}

class LoadVendAxFailure : public LoadVendAxTest, public testing::WithParamInterface<FailurePoint> {};

TEST_P(LoadVendAxFailure, ReturnsTheStatusAtOnceAndSendsNothingMore)
{
    const FailurePoint& point = GetParam();
    devices_.Script = scripted::FailAt(point.FailingCall, kStatusPipe);

    EXPECT_EQ(LoadVendAx(kDevice), kStatusPipe);

    const auto& calls = devices_.Calls();
    ASSERT_EQ(calls.size(), point.ExpectedCalls);
    const bool released = std::ranges::any_of(calls, [](const Call& call) {
        return call.Value == fx2::reg::CPUCS && call.Data == std::vector<std::uint8_t>{0x00};
    });
    EXPECT_EQ(released, point.FailingCall == kAllCalls - 1);
}

INSTANTIATE_TEST_SUITE_P(FailurePoints, LoadVendAxFailure,
                         testing::Values(FailurePoint{"Hold", 0, 1}, FailurePoint{"FirstChunk", 1, 2},
                                         FailurePoint{"MiddleChunk", 1 + kChunkCalls / 2, 2 + kChunkCalls / 2},
                                         FailurePoint{"LastChunk", kChunkCalls, kChunkCalls + 1},
                                         FailurePoint{"Release", kAllCalls - 1, kAllCalls}),
                         [](const testing::TestParamInfo<FailurePoint>& info) { return std::string(info.param.Name); });

TEST_F(LoadVendAxTest, AnAbsentDeviceFailsAtTheHold)
{
    EXPECT_EQ(LoadVendAx(kDevice + 1), kStatusNotFound);
    EXPECT_EQ(devices_.Calls().size(), 1u);
}

// A chunk longer than the loader's scratch copy anywhere in the firmware: refused before the
// hold, so the board is left running what it ran.
TEST_F(LoadVendAxTest, ImageWithAChunkTooLongForTheScratchCopyIsRefusedBeforeAnythingIsSent)
{
    const std::array<std::uint8_t, HELPER_FIRMWARE_LARGEST_CHUNK + 1> tooLong{};
    const std::array<std::uint8_t, HELPER_FIRMWARE_LARGEST_CHUNK> largest{};
    const std::array<TRAMChunk, 3> firmware{{{0x0000, largest}, {0x0010, largest}, {0x0020, tooLong}}};

    EXPECT_EQ(LoadHelperFirmware(kDevice, firmware), kStatusOther);
    EXPECT_TRUE(devices_.Calls().empty());

    EXPECT_EQ(LoadHelperFirmware(kDevice, std::span(firmware).first(2)), kStatusSuccess);
    EXPECT_EQ(devices_.Calls().size(), 4u);
}

} // namespace
